#include "platform/linux/desktop_entry_launcher.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

// GIO's headers use "signals" as a member name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <memory>

namespace kest {

namespace {

struct GObjectUnref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
using DesktopAppInfo = std::unique_ptr<GDesktopAppInfo, GObjectUnref>;

// A loaded entry that may be launched: an application entry whose programs exist and that
// is not marked as deleted.
DesktopAppInfo loadEntry(const QString &path)
{
    if (path.isEmpty())
        return {};
    DesktopAppInfo info(g_desktop_app_info_new_from_filename(QFile::encodeName(path).constData()));
    if (info && g_desktop_app_info_get_is_hidden(info.get()))
        info.reset();
    return info;
}

} // namespace

QStringList DesktopEntryLauncher::standardApplicationDirs()
{
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

DesktopEntryLauncher::DesktopEntryLauncher(QStringList applicationDirs)
    : applicationDirs_(std::move(applicationDirs))
{
}

QString DesktopEntryLauncher::entryName(const QString &appID)
{
    // Only the browsers are ever asked for; Safari has no Linux build, so no entry stands for it.
    if (appID == QLatin1String("com.google.Chrome"))
        return QStringLiteral("google-chrome.desktop");
    return {};
}

QString DesktopEntryLauncher::entryPath(const QString &appID) const
{
    const QString name = entryName(appID);
    if (name.isEmpty())
        return {};
    for (const QString &dir : applicationDirs_) {
        const QString path = dir + QLatin1Char('/') + name;
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

bool DesktopEntryLauncher::isInstalled(const QString &appID) const
{
    return bool(loadEntry(entryPath(appID)));
}

bool DesktopEntryLauncher::launch(const QString &appID, const QString &argument)
{
    const DesktopAppInfo info = loadEntry(entryPath(appID));
    if (!info)
        return false;
    const QByteArray uri = argument.toUtf8();
    GList uris{const_cast<char *>(uri.constData()), nullptr, nullptr};
    GError *error = nullptr;
    // GIO quotes the address into the Exec line's %u or %U and splits the line again by
    // the desktop-entry rules, so the address arrives as one argument; no shell runs.
    const bool started = g_app_info_launch_uris(G_APP_INFO(info.get()), &uris, nullptr, &error);
    if (error)
        g_error_free(error);
    return started;
}

} // namespace kest
