#pragma once

#include <QString>

namespace kest {

// Installed applications, found by identifier (a bundle identifier such as
// "com.google.Chrome"), and starting one of them on one address. Main thread.
class ApplicationLauncher {
public:
    virtual ~ApplicationLauncher() = default;

    // Whether the desktop knows an application with this identifier.
    virtual bool isInstalled(const QString &appID) const = 0;

    // Starts that application with `argument` as its one argument, never through a shell,
    // and returns at once without waiting for the outcome. False when there is no such
    // application or it could not be started.
    virtual bool launch(const QString &appID, const QString &argument) = 0;
};

} // namespace kest
