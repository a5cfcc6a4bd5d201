/*
 * Answers the calendar gate from the store's authorization status; a null store or anything short
 * of full access counts as not granted.
 */
#include "app/setup/linux_permission_gates.h"

#include "platform/calendar_store.h"

namespace kest {

LinuxPermissionGates::LinuxPermissionGates(std::shared_ptr<CalendarStore> calendar)
    : calendar_(std::move(calendar))
{
}

bool LinuxPermissionGates::calendarGranted() const
{
    return calendar_ && calendar_->authorizationStatus() == CalendarAuthorization::fullAccess;
}

} // namespace kest
