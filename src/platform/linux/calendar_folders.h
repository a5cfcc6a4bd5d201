#pragma once

#include "platform/calendar_store.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kest {

// Where the user's local calendars live.
struct CalendarLocations {
    // Folders holding one sub-folder per calendar, each with its events as *.ics files
    // and optional "displayname" and "color" files (the vdir layout).
    QStringList vdirRoots;
    // The desktop's own local calendars: <uid>/calendar.ics below the first folder,
    // their names and colours in <uid>.source files in the second.
    QString evolutionCalendars;
    QString evolutionSources;

    // ~/.local/share/calendars and ~/.calendars; the desktop's folders below the
    // user's data and configuration folders.
    static CalendarLocations standard();
};

struct CalendarFolder {
    CalendarInfo info;
    QString path;
    QStringList files; // absolute, in name order
    bool readable = false;
};

// Every calendar found, in a fixed order: vdir roots in the order given, their calendars
// by folder name, then the desktop's calendars by uid. Without contents only the paths
// and whether they can be read are filled in. Blocking; any thread.
QList<CalendarFolder> findCalendars(const CalendarLocations &locations, bool withContents = true);

// "#RRGGBB" or "#RRGGBBAA" (the alpha is dropped); anything else gives an invalid colour.
QColor parseCalendarColor(const QString &text);

} // namespace kest
