/*
 * Answers application queries from data that a test has set beforehand. One mutex guards the
 * installed list, the icon files and the scan hook, while the two counters are atomic and rise
 * before it is taken.
 */
#include "fakes/fake_workspace.h"

#include <QMutexLocker>

namespace kest {

void FakeWorkspace::setInstalled(const QList<InstalledApp> &apps)
{
    QMutexLocker lock(&mutex_);
    installed_ = apps;
}

void FakeWorkspace::setScanHook(std::function<void()> hook)
{
    QMutexLocker lock(&mutex_);
    scanHook_ = std::move(hook);
}

void FakeWorkspace::setIconFile(const QString &bundleID, const QString &file)
{
    QMutexLocker lock(&mutex_);
    iconFiles_.insert(bundleID, file);
}

QList<InstalledApp> FakeWorkspace::installedApps() const
{
    ++scans_;
    // Copied out so that the hook runs with the mutex released. QMutex is not recursive, so a hook
    // that called setInstalled would otherwise deadlock; as it is, this scan returns the list the
    // hook has set.
    std::function<void()> hook;
    {
        QMutexLocker lock(&mutex_);
        hook = scanHook_;
    }
    if (hook)
        hook();
    QMutexLocker lock(&mutex_);
    return installed_;
}

QString FakeWorkspace::iconFile(const InstalledApp &app, int) const
{
    ++iconLookups_;
    QMutexLocker lock(&mutex_);
    // An application without an icon set yields an empty string.
    return iconFiles_.value(app.bundleID);
}

std::optional<QString> FakeWorkspace::applicationLocation(const QString &bundleID) const
{
    QMutexLocker lock(&mutex_);
    for (const InstalledApp &app : installed_)
        if (app.bundleID == bundleID)
            return app.location;
    return std::nullopt;
}

void FakeWorkspace::openApplication(const QString &location, OpenDone done)
{
    // Recorded first, so the callback already finds the location in the list.
    opened << location;
    if (done)
        done(openError_);
}

} // namespace kest

namespace kest {

std::optional<QString> FakeWorkspace::applicationName(const QString &bundleID) const
{
    QMutexLocker lock(&mutex_);
    for (const InstalledApp &app : installed_)
        if (app.bundleID == bundleID)
            return app.displayName;
    return std::nullopt;
}

} // namespace kest
