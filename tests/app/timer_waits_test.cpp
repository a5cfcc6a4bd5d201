#include "app/timing/waits.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace kest {
namespace {

using namespace std::chrono_literals;

// The helper's waits: a wait runs once, a dropped one never, and a wait may replace its
// own handle from inside its call (the loops do).
TEST(TimerWaits, RunOnceNeverWhenDroppedAndMayReplaceThemselves)
{
    const std::shared_ptr<Waits> waits = timerWaits();
    int dropped = 0;
    auto droppedWait = waits->after(1ms, [&] { ++dropped; });
    droppedWait.reset();

    int rounds = 0;
    std::unique_ptr<PendingWait> loop;
    std::function<void()> round = [&] {
        if (++rounds < 3)
            loop = waits->after(1ms, round);
        else
            loop.reset();
    };
    loop = waits->after(1ms, round);
    ASSERT_TRUE(test::waitUntil([&] { return rounds == 3; }));
    test::spin(50ms);
    EXPECT_EQ(rounds, 3);
    EXPECT_EQ(dropped, 0);
}

} // namespace
} // namespace kest
