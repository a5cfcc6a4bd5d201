#pragma once

#include "platform/application_launcher.h"

#include <QList>
#include <QPair>
#include <QSet>

namespace kest {

// Applications in memory: the installed identifiers are set by the test, and every launch
// is recorded (also those of applications that are not installed, which fail).
class FakeApplicationLauncher final : public ApplicationLauncher {
public:
    QSet<QString> installed;
    QList<QPair<QString, QString>> launches; // (identifier, argument)

    bool isInstalled(const QString &appID) const override { return installed.contains(appID); }
    bool launch(const QString &appID, const QString &argument) override
    {
        launches.append({appID, argument});
        return installed.contains(appID);
    }
};

} // namespace kest
