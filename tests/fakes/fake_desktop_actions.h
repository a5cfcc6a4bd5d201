/*
 * Turns each desktop request into a word in one list, which shows both what ran and in what order.
 */
#pragma once

#include "platform/desktop_actions.h"

#include <QStringList>

namespace kest {

class FakeDesktopActions final : public DesktopActions {
public:
    void sleepDisplay() override { actions.append(QStringLiteral("sleepDisplay")); }
    void showMissionControl() override { actions.append(QStringLiteral("missionControl")); }
    void openScreenshotTool() override { actions.append(QStringLiteral("screenshot")); }

    QStringList actions;
};

} // namespace kest
