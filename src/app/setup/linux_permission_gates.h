#pragma once

#include "app/setup/permission_gates.h"

#include <QPointer>

#include <memory>

namespace kest {

class CalendarStore;

// Linux has no accessibility, automation, location or full-disk gate: those count as
// granted and their requests do nothing, so the wizard passes over them. The calendar gate
// asks the calendar store.
class LinuxPermissionGates final : public PermissionGates {
public:
    explicit LinuxPermissionGates(std::shared_ptr<CalendarStore> calendar);

    bool calendarGranted() const override;
    bool accessibilityTrusted() const override { return true; }
    bool musicAutomationAllowed() const override { return true; }
    bool locationAuthorized() const override { return true; }
    bool diskAccessGranted() const override { return true; }
    void promptAccessibility() override {}
    void requestLocation() override {}
    bool musicRunning() const override { return false; }
    void launchMusicInBackground() override {}
    void askMusicAutomation() override {}

private:
    std::shared_ptr<CalendarStore> calendar_;
};

} // namespace kest
