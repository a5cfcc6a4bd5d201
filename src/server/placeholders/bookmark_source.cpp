/*
 * Answers with a default-constructed bookmark source message, whatever the server's state.
 */
#include "server/server.h"

namespace kest {

msg::BookmarkSource Server::bookmarkSourceMessage() const
{
    return {};
}

} // namespace kest
