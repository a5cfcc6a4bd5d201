/*
 * Compiles the codec of the message set and looks up a message's case name.
 */
#include "protocol/model/message.h"

template struct kest::json::Codec<kest::Message>;

namespace kest {

const char *caseName(const Message &m)
{
    return std::visit([](const auto &c) -> const char * { return std::decay_t<decltype(c)>::caseName; }, m);
}

} // namespace kest
