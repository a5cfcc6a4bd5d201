#include "server/server.h"

#include "server/dispatch/dispatch_limits.h"
#include "server/weak_owner.h"
#include "sources/placeholders/controls.h"

namespace kest {

void Server::control(const ControlCommand &command)
{
    (void)command;
    rereadControls();
    // Every command has its own follow-up, for effects that show only later (a join).
    weakOwnerCall(dispatch::controlFollowUp, this, &Server::rereadControls);
}

void Server::rereadControls()
{
    ControlState state = readControlState();
    if (!sameValue(state, controls())) {
        setControls(state);
        broadcast(msg::Controls{std::move(state)});
    }
}

} // namespace kest
