#pragma once

#include "platform/accessibility_tree.h"

namespace kest {

// The video applications whose render progress the helper reads do not run on Linux: no
// application is ever listed, so nothing is read and no trust is asked for.
class AbsentAccessibility final : public AccessibilityTree {
public:
    QList<AxApplication> runningApplications() override { return {}; }
    bool isTrusted() override { return false; }
    void promptForTrust() override {}
    AxElement application(qint64, double) override { return {}; }
    AxValue attribute(AxElement, const QString &) override { return {}; }
};

} // namespace kest
