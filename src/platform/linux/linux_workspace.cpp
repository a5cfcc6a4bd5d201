/*
 * Answers questions about applications from three sources: GIO for desktop entries, the icon theme
 * for icon files, and an X11 watcher for what runs and what is in front. The watcher reports
 * windows, and calls back into identify() to turn each window's names into a desktop entry ID; its
 * signals are passed straight on as the workspace's own. The entry index behind identify() is
 * filled on the first miss and refilled on later ones, while the icon theme is loaded on first
 * use.
 */
#include "platform/linux/linux_workspace.h"

#include "platform/linux/gio_apps.h"
#include "platform/linux/icon_theme.h"
#include "platform/linux/x11_app_watcher.h"

#include <QIcon>
#include <QThreadPool>

#include <limits>

namespace kest {

namespace {

const QString genericAppIcon = QStringLiteral("application-x-executable");
constexpr int reindexAfterMs = 5000;

} // namespace

LinuxWorkspace::LinuxWorkspace(const QString &iconTheme, const QString &display, QObject *parent)
    : Workspace(parent), iconTheme_(iconTheme)
{
    watcher_ = new X11AppWatcher(display, [this](const WindowIdentity &w) { return identify(w); }, this);
    connect(watcher_, &X11AppWatcher::launched, this, &Workspace::applicationLaunched);
    connect(watcher_, &X11AppWatcher::terminated, this, &Workspace::applicationTerminated);
    connect(watcher_, &X11AppWatcher::activated, this, &Workspace::applicationActivated);
}

// Defined here because destroying the unique_ptr needs the complete IconTheme, which the header
// only declares.
LinuxWorkspace::~LinuxWorkspace() = default;

QString LinuxWorkspace::desktopIconTheme()
{
    // Hicolor is the fallback theme, so finding it as the current name is treated like having no
    // theme at all.
    const QString name = QIcon::themeName();
    if (name.isEmpty() || name == QLatin1String("hicolor"))
        return QStringLiteral("Adwaita");
    return name;
}

QList<InstalledApp> LinuxWorkspace::installedApps() const
{
    return gio::visibleApps();
}

QString LinuxWorkspace::iconFile(const InstalledApp &app, int pixelSize) const
{
    // The method is const and may be entered by several threads at once: one builds the theme, the
    // others wait, and afterwards it is only read.
    std::call_once(themeLoaded_, [this] {
        theme_ = std::make_unique<const IconTheme>(iconTheme_, IconTheme::defaultBaseDirs(),
                                                   IconTheme::defaultPixmapDirs());
    });
    const IconTheme &theme = *theme_;
    QString file = theme.lookup(app.icons, pixelSize);
    // An application without an icon of its own shows the generic one, as the desktop does.
    if (file.isEmpty())
        file = theme.lookup({genericAppIcon}, pixelSize);
    return file;
}

QList<RunningApp> LinuxWorkspace::runningApps() const
{
    return watcher_->runningApps();
}

std::optional<QString> LinuxWorkspace::applicationLocation(const QString &bundleID) const
{
    return gio::desktopFileFor(bundleID);
}

void LinuxWorkspace::openApplication(const QString &location, OpenDone done)
{
    // A D-Bus activatable application is started by a synchronous bus call: keep it off the
    // main thread.
    QThreadPool::globalInstance()->start([location, done = std::move(done)] {
        // This runs on a pool thread, and so does `done`; a callback that touches main-thread
        // objects has to hand the result over itself. The task holds copies and not `this`, so it
        // may outlast the workspace.
        const std::optional<QString> error = gio::launch(location);
        if (done)
            done(error);
    });
}

namespace {

// A window that identify() could not match has an empty ID, which becomes "no answer" here instead
// of an empty string.
std::optional<QString> identified(const std::optional<RunningApp> &app)
{
    if (!app || app->bundleID.isEmpty())
        return std::nullopt;
    return app->bundleID;
}

} // namespace

std::optional<QString> LinuxWorkspace::frontmostApplication() const
{
    return identified(watcher_->activeApp());
}

std::optional<QString> LinuxWorkspace::applicationOfProcess(qint64 pid) const
{
    // Checked before the narrowing cast below, which would otherwise wrap: 4294967297 would be
    // looked up as process 1.
    if (pid <= 0 || pid > std::numeric_limits<quint32>::max())
        return std::nullopt;
    return identified(watcher_->appOfProcess(quint32(pid)));
}

std::optional<QString> LinuxWorkspace::applicationName(const QString &bundleID) const
{
    return gio::displayNameFor(bundleID);
}

RunningApp LinuxWorkspace::identify(const WindowIdentity &window)
{
    auto lookUp = [&]() -> std::optional<Match> {
        // The GTK application ID is tried first and must equal the desktop entry ID exactly, case
        // included.
        if (!window.gtkApplicationID.isEmpty())
            if (auto found = byID_.constFind(window.gtkApplicationID); found != byID_.constEnd())
                return *found;
        // The class is tried before the instance, both in lower case to match the keys of
        // byLowerName_.
        for (const QString &name : {window.wmClass, window.wmInstance}) {
            if (name.isEmpty())
                continue;
            if (auto found = byLowerName_.constFind(name.toLower()); found != byLowerName_.constEnd())
                return *found;
        }
        return std::nullopt;
    };

    std::optional<Match> match = lookUp();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A miss reloads the entries, so a newly installed application is found, but not more than
    // once in 5 seconds: a miss 4000 ms after the last load returns unmatched, one at 5001 ms
    // reloads.
    if (!match && (!indexedAt_.isValid() || indexedAt_.msecsTo(now) > reindexAfterMs)) {
        byID_.clear();
        byLowerName_.clear();
        const QList<gio::DesktopEntry> entries = gio::desktopEntries();
        for (const gio::DesktopEntry &entry : entries)
            byID_.insert(entry.app.bundleID, {entry.app.bundleID, entry.visible});
        // StartupWMClass names the window class exactly; the ID itself is the next best guess.
        for (const gio::DesktopEntry &entry : entries)
            byLowerName_.insert(entry.app.bundleID.toLower(), {entry.app.bundleID, entry.visible});
        // This loop has to come last, because insert() replaces an existing key: if one entry has
        // the ID "bar" and another the StartupWMClass "Bar", windows of class "bar" belong to the
        // second.
        for (const gio::DesktopEntry &entry : entries)
            if (!entry.startupWMClass.isEmpty())
                byLowerName_.insert(entry.startupWMClass.toLower(), {entry.app.bundleID, entry.visible});
        // Set even if the second lookup fails too, or a window without a desktop entry would cause
        // a reload each time.
        indexedAt_ = now;
        match = lookUp();
    }
    if (!match)
        return {};
    return RunningApp{match->id, match->visible};
}

} // namespace kest
