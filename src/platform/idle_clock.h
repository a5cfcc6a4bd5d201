#pragma once

#include <optional>

namespace kest {

// How long the user has left the keyboard, mouse and touch devices alone in this session.
class IdleClock {
public:
    virtual ~IdleClock() = default;

    // Seconds since the last input event; none where the session cannot tell.
    virtual std::optional<double> secondsSinceLastInput() = 0;
};

} // namespace kest
