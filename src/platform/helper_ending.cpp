#include "platform/helper_ending.h"

#include <atomic>

namespace kest {

namespace {

std::atomic<int> endingScopes{0};
// The steady clock's count when the first scope began; meaningful while one lives.
std::atomic<std::chrono::steady_clock::rep> endingSince{0};

} // namespace

HelperEnding::HelperEnding()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    if (endingScopes.fetch_add(1) == 0)
        endingSince.store(now);
}

HelperEnding::~HelperEnding()
{
    endingScopes.fetch_sub(1);
}

bool helperIsEnding()
{
    return endingScopes.load() > 0;
}

std::optional<std::chrono::steady_clock::time_point> helperEndingSince()
{
    if (!helperIsEnding())
        return std::nullopt;
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(endingSince.load()));
}

} // namespace kest
