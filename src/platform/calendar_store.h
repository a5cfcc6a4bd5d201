#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kest {

// Whether the helper may read the user's events; only fullAccess lets it read.
enum class CalendarAuthorization {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    fullAccess = 3,
    writeOnly = 4,
};

struct CalendarInfo {
    QString title;
    QColor color; // invalid when the calendar has none
};

// One occurrence of an event: a recurring event gives one per instance.
struct CalendarEvent {
    std::optional<QString> title;
    QDateTime start;
    QDateTime end;
    bool allDay = false;
    CalendarInfo calendar;
};

// The user's calendars. Lives on the main thread; events() alone may be called from a
// worker thread (one at a time).
class CalendarStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CalendarStore() override = default;

    virtual CalendarAuthorization authorizationStatus() const = 0;

    // Asks for full access, prompting the user only when they have not decided yet.
    // The answer comes later, on the main thread; error is set when asking failed.
    using AccessAnswer = std::function<void(bool granted, std::optional<QString> error)>;
    virtual void requestFullAccess(AccessAnswer answer) = 0;

    // Lets the store pick up calendars added or removed since it last looked.
    virtual void refreshSourcesIfNecessary() = 0;

    // Blocking. Every occurrence of every calendar that overlaps [start, end), in the
    // store's own order, which is the same for the same data.
    virtual QList<CalendarEvent> events(const QDateTime &start, const QDateTime &end) const = 0;

signals:
    // Something in the user's calendars changed. Delivered on the main thread.
    void changed();
};

} // namespace kest
