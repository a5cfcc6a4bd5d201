#include "platform/helper_ending.h"

#include <atomic>

namespace kest {

namespace {

std::atomic<int> endingScopes{0};

} // namespace

HelperEnding::HelperEnding()
{
    endingScopes.fetch_add(1);
}

HelperEnding::~HelperEnding()
{
    endingScopes.fetch_sub(1);
}

bool helperIsEnding()
{
    return endingScopes.load() > 0;
}

} // namespace kest
