#include "server/server.h"

#include "server/weak_owner.h"
#include "sources/controls/controls.h"

namespace kest {

void Server::control(const ControlCommand &command)
{
    performControl(controlBackends(), command);
    rereadControls();
    // Every command has its own follow-up, for effects that show only later (a network
    // join); follow-ups are never merged or cancelled and only ever broadcast.
    weakOwnerCall(m_controlFollowUp, this, &Server::rereadControls);
}

void Server::rereadControls()
{
    ControlState state = readControlState(controlBackends());
    if (!sameValue(state, controls())) {
        setControls(state);
        broadcast(msg::Controls{std::move(state)});
    }
}

} // namespace kest
