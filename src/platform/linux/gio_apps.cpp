/*
 * Reads desktop entries through GIO, hands them out as Qt values and launches one by its file.
 * Identifiers lose their ".desktop" suffix on the way out, and appInfoFor puts it back for a
 * lookup. GIO objects do not leave this code: the function that obtains a reference releases it,
 * after copying the strings the object owns.
 */
#include "platform/linux/gio_apps.h"

#include <QFile>

// GIO's headers use "signals" as a member name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace kest::gio {

namespace {

const QString desktopSuffix = QStringLiteral(".desktop");

// GIO gives null for a field an entry lacks, such as the window class; it becomes a null QString.
QString text(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// A themed icon gives its names in GIO's order of preference, a file icon gives one path, and a
// missing icon or one of another kind gives an empty list.
QStringList iconNames(GIcon *icon)
{
    QStringList names;
    if (!icon)
        return names;
    if (G_IS_THEMED_ICON(icon)) {
        if (const gchar *const *list = g_themed_icon_get_names(G_THEMED_ICON(icon)))
            for (; *list; ++list)
                names << QString::fromUtf8(*list);
    } else if (G_IS_FILE_ICON(icon)) {
        // The path is null when the file has no local one. Unlike the themed names, which belong
        // to the icon, this string belongs to the caller and must be freed.
        if (gchar *path = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)))) {
            names << QFile::decodeName(path);
            g_free(path);
        }
    }
    return names;
}

// Borrows info and leaves the reference with the caller. An ID such as
// "org.example.Editor.desktop" becomes "org.example.Editor".
DesktopEntry entryOf(GAppInfo *info)
{
    DesktopEntry entry;
    QString id = text(g_app_info_get_id(info));
    if (id.endsWith(desktopSuffix))
        id.chop(desktopSuffix.size());
    entry.app.bundleID = id;
    entry.app.displayName = text(g_app_info_get_name(info));
    entry.app.icons = iconNames(g_app_info_get_icon(info));
    entry.visible = g_app_info_should_show(info);
    if (G_IS_DESKTOP_APP_INFO(info)) {
        GDesktopAppInfo *desktop = G_DESKTOP_APP_INFO(info);
        entry.app.location = QFile::decodeName(g_desktop_app_info_get_filename(desktop));
        entry.startupWMClass = text(g_desktop_app_info_get_startup_wm_class(desktop));
    }
    return entry;
}

} // namespace

QList<DesktopEntry> desktopEntries()
{
    QList<DesktopEntry> entries;
    GList *all = g_app_info_get_all();
    for (GList *item = all; item; item = item->next) {
        auto *info = static_cast<GAppInfo *>(item->data);
        DesktopEntry entry = entryOf(info);
        // An entry without an ID could not be looked up again by identifier, so it is left out.
        if (!entry.app.bundleID.isEmpty())
            entries << entry;
    }
    // Releases the list and its reference to each info object; the collected entries hold copies
    // and stay valid.
    g_list_free_full(all, g_object_unref);
    return entries;
}

QList<InstalledApp> visibleApps()
{
    QList<InstalledApp> apps;
    for (DesktopEntry &entry : desktopEntries())
        if (entry.visible)
            apps << std::move(entry.app);
    return apps;
}

namespace {

// The desktop entry that stands for an application identifier, or none; the caller unrefs it.
// An identifier holding "/" could name an entry outside the application folders.
GDesktopAppInfo *appInfoFor(const QString &bundleID)
{
    if (bundleID.isEmpty() || bundleID.contains(u'/'))
        return nullptr;
    return g_desktop_app_info_new((bundleID + desktopSuffix).toUtf8().constData());
}

} // namespace

std::optional<QString> displayNameFor(const QString &bundleID)
{
    GDesktopAppInfo *info = appInfoFor(bundleID);
    if (!info)
        return std::nullopt;
    const QString name = text(g_app_info_get_name(G_APP_INFO(info)));
    g_object_unref(info);
    return name;
}

std::optional<QString> desktopFileFor(const QString &bundleID)
{
    GDesktopAppInfo *info = appInfoFor(bundleID);
    if (!info)
        return std::nullopt;
    // The file name belongs to info, so it has to be copied before the reference is released.
    const QString file = QFile::decodeName(g_desktop_app_info_get_filename(info));
    g_object_unref(info);
    return file;
}

std::optional<QString> launch(const QString &desktopFile)
{
    GDesktopAppInfo *info = g_desktop_app_info_new_from_filename(QFile::encodeName(desktopFile).constData());
    if (!info)
        return QStringLiteral("앱을 찾을 수 없음");
    GError *error = nullptr;
    const bool ok = g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error);
    g_object_unref(info);
    if (ok)
        return std::nullopt;
    QString message = error ? QString::fromUtf8(error->message) : QString();
    if (error)
        g_error_free(error);
    // Failure is told by the optional holding a value, not by the text: the message is empty if
    // GIO gave no error. Callers should test has_value().
    return message;
}

} // namespace kest::gio
