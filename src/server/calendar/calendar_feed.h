#pragma once

#include "platform/calendar_store.h"
#include "protocol/model/status_records.h"

#include <QList>
#include <QObject>
#include <QThreadPool>

#include <functional>

namespace kest {

// Reads the user's calendar for the tablet. Lives on the main thread; the read itself
// runs on a worker of its own, so that a huge or hostile calendar never holds up the
// links, and reads run one at a time, their results arriving in the order asked.
class CalendarFeed : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    explicit CalendarFeed(CalendarStore &store, Clock now = &QDateTime::currentDateTime,
                          QObject *parent = nullptr);
    ~CalendarFeed() override;

    // Without force nothing happens unless access was granted already, so the user is
    // never prompted; with force the store asks. `granted` runs on the main thread once
    // the store grants full access, and not at all after a refusal or an error.
    void requestAccess(bool force, std::function<void()> granted);

    // With full access: lets the store pick up new calendars, reads the events of the
    // window around now, in the store's order, and hands them to `done` on the main
    // thread. Without access nothing is read and `done` never runs.
    void fetch(std::function<void(QList<CalEvent>)> done);

private:
    CalendarStore &store_;
    Clock now_;
    QThreadPool reader_;
};

} // namespace kest
