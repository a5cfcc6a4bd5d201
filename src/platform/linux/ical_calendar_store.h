#pragma once

#include "platform/calendar_store.h"
#include "platform/linux/calendar_folders.h"

#include <QFileSystemWatcher>
#include <QTimeZone>
#include <QTimer>

namespace kest {

// The user's local iCalendar calendars, read afresh from their files at every request.
// Access counts as granted while a calendar, or with none the folders that would hold
// them, can be read; there is nobody to ask, so a request is answered at once. Changes to the folders and files are watched
// and reported once things have been quiet for a moment.
class IcalCalendarStore final : public CalendarStore {
    Q_OBJECT
public:
    explicit IcalCalendarStore(CalendarLocations locations = CalendarLocations::standard(),
                               QTimeZone local = QTimeZone::systemTimeZone(), QObject *parent = nullptr);

    CalendarAuthorization authorizationStatus() const override;
    void requestFullAccess(AccessAnswer answer) override;
    void refreshSourcesIfNecessary() override;
    QList<CalendarEvent> events(const QDateTime &start, const QDateTime &end) const override;

private:
    void watch();

    const CalendarLocations locations_;
    const QTimeZone local_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
};

} // namespace kest
