#include "server/server.h"

#include "protocol/wire.h"

namespace kest {

// What the server does with each message served from a current link. Cases not handled
// here are accepted and do nothing yet.
void Server::dispatch(Wire &link, const Message &message)
{
    if (std::holds_alternative<msg::Ping>(message))
        link.send(msg::Pong{});
}

} // namespace kest
