#pragma once

#include "protocol/json/date.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kest {

// One installed application as the desktop lists it.
struct InstalledApp {
    QString bundleID;    // the application's identifier (on Linux the desktop-file ID without ".desktop")
    QString displayName; // the name the desktop shows for it, localized
    QString location;    // where it lives (desktop file or bundle path)
    QStringList icons;   // icon theme names or absolute files, best first
    std::optional<Date> lastUsed;
    QList<Date> usedDates; // days the desktop saw it used; empty where the platform keeps none
};

// One running application, as the desktop counts them (one per process).
struct RunningApp {
    QString bundleID; // empty when the application cannot be identified
    bool regular = false; // an application the user launches and sees, not a helper or a daemon
};

// The desktop's knowledge of applications: what is installed, what runs, what the user
// switches to, and opening one. Notifications are delivered on the thread that owns the
// object (the main thread).
class Workspace : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~Workspace() override = default;

    // Blocking and thread-safe: call it from a worker. Each identifier appears once, in the
    // platform's order of precedence.
    virtual QList<InstalledApp> installedApps() const = 0;

    // Blocking and thread-safe: the image file of the application's icon best suited for the
    // given pixel size, or an empty text when there is none.
    virtual QString iconFile(const InstalledApp &app, int pixelSize) const = 0;

    // Main thread; never blocks (answers from what the desktop last reported).
    virtual QList<RunningApp> runningApps() const = 0;

    // The location of the installed application with this identifier, none when there is none.
    virtual std::optional<QString> applicationLocation(const QString &bundleID) const = 0;

    // Opens the application at a location returned by applicationLocation. Returns at once;
    // done runs later, on any thread, with the error's description or none on success.
    using OpenDone = std::function<void(std::optional<QString> error)>;
    virtual void openApplication(const QString &location, OpenDone done) = 0;

    // Main thread; never blocks. The identifier of the application in front, none when
    // there is none or the desktop cannot tell (no window manager, native Wayland).
    virtual std::optional<QString> frontmostApplication() const { return std::nullopt; }
    // Main thread; never blocks. The identifier of the running application that owns the
    // process, none when no window of it is known.
    virtual std::optional<QString> applicationOfProcess(qint64 pid) const
    {
        (void)pid;
        return std::nullopt;
    }
    // The localized name of the installed application, none when it is not installed.
    // Reads a small file at most; thread-safe.
    virtual std::optional<QString> applicationName(const QString &bundleID) const
    {
        (void)bundleID;
        return std::nullopt;
    }

signals:
    void applicationLaunched();
    void applicationTerminated();
    // The application that became frontmost; empty when it cannot be identified.
    void applicationActivated(const QString &bundleID);
};

} // namespace kest
