#pragma once

#include "platform/workspace.h"

#include <QHash>
#include <QMutex>

#include <atomic>
#include <functional>

namespace kest {

// An in-memory desktop: tests set the installed and running applications and fire the
// notifications by hand. installedApps and iconFile may be called from workers.
class FakeWorkspace : public Workspace
{
    Q_OBJECT
public:
    using Workspace::Workspace;

    void setInstalled(const QList<InstalledApp> &apps);
    void setIconFile(const QString &bundleID, const QString &file);
    // Runs inside each installedApps call, on the caller's thread (a slow disk, a probe).
    void setScanHook(std::function<void()> hook);
    void setOpenError(const std::optional<QString> &error) { openError_ = error; }

    QList<RunningApp> running;
    std::optional<QString> front;            // the frontmost application's identifier
    QHash<qint64, QString> processApps;      // process id -> application identifier
    QStringList opened; // locations passed to openApplication

    int scans() const { return scans_; }
    int iconLookups() const { return iconLookups_; }

    QList<InstalledApp> installedApps() const override;
    QString iconFile(const InstalledApp &app, int pixelSize) const override;
    QList<RunningApp> runningApps() const override { return running; }
    std::optional<QString> applicationLocation(const QString &bundleID) const override;
    void openApplication(const QString &location, OpenDone done) override;
    std::optional<QString> frontmostApplication() const override { return front; }
    std::optional<QString> applicationOfProcess(qint64 pid) const override
    {
        const auto found = processApps.constFind(pid);
        return found == processApps.constEnd() ? std::nullopt : std::optional<QString>(*found);
    }
    // The display name of the installed application set by setInstalled.
    std::optional<QString> applicationName(const QString &bundleID) const override;

    void launch() { emit applicationLaunched(); }
    void terminate() { emit applicationTerminated(); }
    void activate(const QString &bundleID) { emit applicationActivated(bundleID); }

private:
    mutable QMutex mutex_;
    QList<InstalledApp> installed_;
    QHash<QString, QString> iconFiles_;
    std::function<void()> scanHook_;
    mutable std::atomic<int> scans_{0};
    mutable std::atomic<int> iconLookups_{0};
    std::optional<QString> openError_;
};

} // namespace kest
