/*
 * Finds local calendars on disk and describes each with its title, colour, event files and
 * readability. findCalendars goes through the vdir roots and then the desktop's folder, appending
 * what each search returns. Titles and colours come from small side files, which are not opened
 * when contents are not wanted. Failures are not reported as errors: a missing folder adds no
 * calendars, and a missing side file leaves the fallback title and an invalid colour.
 */
#include "platform/linux/calendar_folders.h"

#include <glib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <memory>

namespace kest {
namespace {

QString readSmallText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reading stops at 4096 bytes, however large the file is. Trimming drops a final line feed,
    // without which "#RRGGBB" from a text file would fail the colour pattern.
    return QString::fromUtf8(file.read(4096)).trimmed();
}

QList<CalendarFolder> vdirCalendars(const QString &root, bool withContents)
{
    QList<CalendarFolder> found;
    const QDir dir(root);
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QDir folder(dir.filePath(name));
        CalendarFolder calendar;
        calendar.path = folder.path();
        const QFileInfo info(calendar.path);
        // Listing a folder takes read permission and opening the files in it takes search
        // (execute) permission, so both are needed.
        calendar.readable = info.isReadable() && info.isExecutable();
        if (!withContents) {
            found.append(calendar);
            continue;
        }
        const QString title = readSmallText(folder.filePath(QStringLiteral("displayname")));
        // The folder name stands in when the file is missing, unreadable or blank.
        calendar.info.title = title.isEmpty() ? name : title;
        calendar.info.color = parseCalendarColor(readSmallText(folder.filePath(QStringLiteral("color"))));
        const QStringList files = folder.entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name);
        for (const QString &file : files)
            calendar.files.append(folder.filePath(file));
        found.append(calendar);
    }
    return found;
}

struct FreeKeyFile {
    void operator()(GKeyFile *k) const { g_key_file_free(k); }
};

QString keyFileText(GKeyFile *keys, const char *group, const char *key)
{
    // Prefers a translation for the user's locale, such as DisplayName[de], over the plain key. A
    // missing group or key gives null, which becomes empty text; the returned string belongs to
    // the caller and must go to g_free.
    gchar *value = g_key_file_get_locale_string(keys, group, key, nullptr, nullptr);
    const QString text = QString::fromUtf8(value ? value : "");
    g_free(value);
    return text.trimmed();
}

QList<CalendarFolder> evolutionCalendars(const QString &calendars, const QString &sources, bool withContents)
{
    QList<CalendarFolder> found;
    const QDir dir(calendars);
    const QStringList uids = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &uid : uids) {
        const QString file = dir.filePath(uid + QStringLiteral("/calendar.ics"));
        const QFileInfo info(file);
        // A sub-folder without a calendar.ics is not a calendar and is left out.
        if (!info.exists())
            continue;
        CalendarFolder calendar;
        calendar.path = info.path();
        calendar.readable = info.isReadable();
        calendar.files = {file};
        // The uid stays as the title unless the source file loads and has a non-empty name.
        calendar.info.title = uid;
        if (!withContents) {
            found.append(calendar);
            continue;
        }
        // The built-in personal calendar keeps its description under another name.
        const QString source = uid == QLatin1String("system") ? QStringLiteral("system-calendar") : uid;
        // Owned per pass of the loop, so the key file is freed whether or not loading succeeds.
        std::unique_ptr<GKeyFile, FreeKeyFile> keys(g_key_file_new());
        const QByteArray sourcePath = QFile::encodeName(QDir(sources).filePath(source + QStringLiteral(".source")));
        if (g_key_file_load_from_file(keys.get(), sourcePath.constData(), G_KEY_FILE_NONE, nullptr)) {
            const QString title = keyFileText(keys.get(), "Data Source", "DisplayName");
            if (!title.isEmpty())
                calendar.info.title = title;
            calendar.info.color = parseCalendarColor(keyFileText(keys.get(), "Calendar", "Color"));
        }
        found.append(calendar);
    }
    return found;
}

} // namespace

CalendarLocations CalendarLocations::standard()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    CalendarLocations locations;
    locations.vdirRoots = {data + QStringLiteral("/calendars"), QDir::homePath() + QStringLiteral("/.calendars")};
    locations.evolutionCalendars = data + QStringLiteral("/evolution/calendar");
    locations.evolutionSources = config + QStringLiteral("/evolution/sources");
    return locations;
}

QList<CalendarFolder> findCalendars(const CalendarLocations &locations, bool withContents)
{
    QList<CalendarFolder> found;
    for (const QString &root : locations.vdirRoots)
        found += vdirCalendars(root, withContents);
    // QDir takes an empty path as the working directory, so without this check its sub-folders
    // would be searched.
    if (!locations.evolutionCalendars.isEmpty())
        found += evolutionCalendars(locations.evolutionCalendars, locations.evolutionSources, withContents);
    return found;
}

QColor parseCalendarColor(const QString &text)
{
    // Anchored to the whole text: "$" would also match before a final line feed.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("#([0-9A-Fa-f]{6})([0-9A-Fa-f]{2})?")));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return {};
    // For "#3366CCFF" the first group is 3366CC, and the shifts take out 0x33 = 51, 0x66 = 102 and
    // 0xCC = 204.
    const uint rgb = match.captured(1).toUInt(nullptr, 16);
    return QColor::fromRgb((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}

} // namespace kest
