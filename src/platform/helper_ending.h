#pragma once

#include <chrono>
#include <optional>

namespace kest {

// While one lives, the helper is ending: the bodies still running on its workers stop early
// instead of being waited for (a long scan gives up, a child process they wait for is
// killed with its group), and no child process starts. The helper makes one while it tears
// down; a test makes its own for a scope.
class HelperEnding {
public:
    HelperEnding();
    ~HelperEnding();
    HelperEnding(const HelperEnding &) = delete;
    HelperEnding &operator=(const HelperEnding &) = delete;
};

// Whether the helper is ending; safe from any thread.
bool helperIsEnding();
// When the helper began to end, while it is ending; safe from any thread.
std::optional<std::chrono::steady_clock::time_point> helperEndingSince();

} // namespace kest
