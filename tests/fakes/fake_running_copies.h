#pragma once

#include "platform/running_copies.h"

#include <functional>

namespace kest {

// Counts the requests; `onAsk` runs inside each (a probe of the moment it came).
class FakeRunningCopies final : public RunningCopies {
public:
    void askOthersToQuit() override
    {
        ++asked;
        if (onAsk)
            onAsk();
    }

    int asked = 0;
    std::function<void()> onAsk;
};

} // namespace kest
