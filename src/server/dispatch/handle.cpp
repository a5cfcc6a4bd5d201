#include "server/server.h"

namespace kest {

void Server::handle(const Endpoint &endpoint, Wire *link, const Message &message)
{
    // A link that was removed or replaced is deaf from that moment on, even for messages
    // it had already read: no effect, no answer, no sign of life.
    if (!isCurrentLink(endpoint, link))
        return;
    setHeard(endpoint, now());
    if (versionProblem())
        setVersionProblem(std::nullopt);
    dispatch(*link, message);
}

} // namespace kest
