#include "platform/linux/ical_calendar_store.h"

#include "platform/linux/ical_occurrences.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace kest {
namespace {

// Changes come in bursts (an editor writes a temporary file, renames it, touches the
// folder); one report follows the last of them.
constexpr int settleMs = 300;
// Folders report files added, removed and renamed (how calendar programs save); files
// are watched as well for edits in place, up to a number that leaves the user's
// inotify watches to others. Beyond it the periodic refresh picks edits up.
constexpr int maxWatchedFiles = 512;

} // namespace

IcalCalendarStore::IcalCalendarStore(CalendarLocations locations, QTimeZone local, QObject *parent)
    : CalendarStore(parent), locations_(std::move(locations)), local_(std::move(local))
{
    settle_.setSingleShot(true);
    settle_.setInterval(settleMs);
    connect(&settle_, &QTimer::timeout, this, [this] {
        watch();
        emit changed();
    });
    const auto touched = [this] { settle_.start(); };
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, touched);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, touched);
    watch();
}

CalendarAuthorization IcalCalendarStore::authorizationStatus() const
{
    const QList<CalendarFolder> calendars = findCalendars(locations_, false);
    for (const CalendarFolder &calendar : calendars) {
        if (calendar.readable)
            return CalendarAuthorization::fullAccess;
    }
    if (!calendars.isEmpty())
        return CalendarAuthorization::denied;
    // No calendar: readable folders where calendars live are access to an empty list (the
    // user deleted the last one, or has not made one yet), not an open question.
    QStringList folders = locations_.vdirRoots;
    if (!locations_.evolutionCalendars.isEmpty())
        folders.append(locations_.evolutionCalendars);
    for (const QString &folder : std::as_const(folders)) {
        const QFileInfo info(folder);
        if (info.isDir() && info.isReadable() && info.isExecutable())
            return CalendarAuthorization::fullAccess;
    }
    return CalendarAuthorization::notDetermined;
}

void IcalCalendarStore::requestFullAccess(AccessAnswer answer)
{
    QTimer::singleShot(0, this, [this, answer = std::move(answer)] {
        answer(authorizationStatus() == CalendarAuthorization::fullAccess, std::nullopt);
    });
}

void IcalCalendarStore::refreshSourcesIfNecessary()
{
    watch();
}

QList<CalendarEvent> IcalCalendarStore::events(const QDateTime &start, const QDateTime &end) const
{
    QList<CalendarEvent> events;
    ExpansionBudget budget;
    for (const CalendarFolder &calendar : findCalendars(locations_)) {
        for (const QString &path : calendar.files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (IcalOccurrence &o : icalOccurrences(file.readAll(), start, end, local_, budget))
                events.append(CalendarEvent{std::move(o.title), o.start, o.end, o.allDay, calendar.info});
        }
    }
    return events;
}

// Watches the roots, every calendar folder and the files in them; paths that
// disappeared are dropped by the watcher itself.
void IcalCalendarStore::watch()
{
    QStringList paths = locations_.vdirRoots;
    paths.append(locations_.evolutionCalendars);
    QStringList files;
    for (const CalendarFolder &calendar : findCalendars(locations_)) {
        paths.append(calendar.path);
        files.append(calendar.files);
    }
    paths.append(files.mid(0, maxWatchedFiles));

    const QStringList watched = watcher_.files() + watcher_.directories();
    const QSet<QString> known(watched.begin(), watched.end());
    QStringList missing;
    for (const QString &path : std::as_const(paths)) {
        if (!path.isEmpty() && !known.contains(path) && QFileInfo::exists(path))
            missing.append(path);
    }
    if (!missing.isEmpty())
        watcher_.addPaths(missing);
}

} // namespace kest
