#pragma once

#include "platform/workspace.h"

#include <QDateTime>
#include <QHash>

#include <memory>
#include <mutex>

namespace kest {

class IconTheme;
class X11AppWatcher;
struct WindowIdentity;

// Applications on a Linux desktop: installed ones are the visible XDG desktop entries (through
// GIO), their icons come from the icon theme, and running applications and activations come
// from an X11 window manager when the session has one (none under Wayland or headless).
// Linux keeps no per-application used dates, so those are always empty.
class LinuxWorkspace : public Workspace
{
    Q_OBJECT
public:
    // iconTheme: the theme searched first (hicolor always follows); display: the X display,
    // empty for $DISPLAY.
    explicit LinuxWorkspace(const QString &iconTheme, const QString &display = {}, QObject *parent = nullptr);
    ~LinuxWorkspace() override;

    // The desktop's icon theme when Qt knows one, else Adwaita (headless sessions name none).
    // Main thread.
    static QString desktopIconTheme();

    QList<InstalledApp> installedApps() const override;
    QString iconFile(const InstalledApp &app, int pixelSize) const override;
    QList<RunningApp> runningApps() const override;
    std::optional<QString> applicationLocation(const QString &bundleID) const override;
    void openApplication(const QString &location, OpenDone done) override;
    std::optional<QString> frontmostApplication() const override;
    std::optional<QString> applicationOfProcess(qint64 pid) const override;
    std::optional<QString> applicationName(const QString &bundleID) const override;

private:
    RunningApp identify(const WindowIdentity &window);

    QString iconTheme_;
    // Theme indexes are read once, on the first icon asked for; lookups test files afresh.
    mutable std::once_flag themeLoaded_;
    mutable std::unique_ptr<const IconTheme> theme_;
    X11AppWatcher *watcher_ = nullptr;
    // Desktop entries by what windows may call them, reloaded when a window goes unmatched.
    struct Match {
        QString id;
        bool visible = false;
    };
    QHash<QString, Match> byID_;
    QHash<QString, Match> byLowerName_;
    QDateTime indexedAt_;
};

} // namespace kest
