#pragma once

#include "platform/running_copies.h"

#include <QList>

#include <functional>
#include <optional>
#include <utility>

namespace kest {

// Counts the requests; `onAsk` runs inside each (a probe of the moment it came). Asking
// ends only when the test calls `settle`.
class FakeRunningCopies final : public RunningCopies {
public:
    void askOthersToQuit() override
    {
        ++asked;
        if (onAsk)
            onAsk();
    }

    void whenSettled(std::function<void(bool)> settled) override
    {
        if (answered)
            settled(*answered);
        else
            waiting_.append(std::move(settled));
    }

    void settle(bool olderCopyAnswered)
    {
        answered = olderCopyAnswered;
        for (const auto &settled : std::exchange(waiting_, {}))
            settled(olderCopyAnswered);
    }

    int asked = 0;
    std::function<void()> onAsk;
    std::optional<bool> answered;

private:
    QList<std::function<void(bool)>> waiting_;
};

} // namespace kest
