#include "dispatch_rig.h"

#include <gtest/gtest.h>

using namespace kest;
using namespace kest::test;
using namespace std::chrono_literals;

namespace {

// The helper's follow-up comes 1.5 s after the command; the tests below shorten it, or
// lengthen it past their end, so that no assertion depends on how busy the machine is.
TEST(ControlDispatch, TheFollowUpComesOneAndAHalfSecondsLater)
{
    DispatchRig rig;
    EXPECT_EQ(rig.server->controlFollowUp(), 1500ms);
}

// A command's effect reaches the tablets once: at once when the snapshot shows it at
// once, at the follow-up when it shows late, never when it shows nothing.
TEST(ControlDispatch, SnapshotIsBroadcastWhenItChangedNowOrAtTheFollowUp)
{
    struct Case {
        const char *name;
        ControlCommand command;
        bool showsLate;
        int sentAtOnce;
        int sentAtFollowUp;
    };
    const Case cases[] = {
        {"visible at once", control::DarkMode{true}, false, 1, 0},
        {"visible later", control::Brightness{0.3}, true, 0, 1},
        {"never visible", control::Brightness{0.3}, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DispatchRig rig;
        rig.server->setControlFollowUp(100ms);
        rig.server->rereadControls(); // the stored snapshot is the current one
        const qsizetype before = rig.repliesOf<msg::Controls>().size();

        rig.serve(msg::Control{c.command});
        EXPECT_EQ(rig.repliesOf<msg::Controls>().size() - before, c.sentAtOnce);
        if (c.showsLate)
            rig.fakes.controls->appearance->dark = true; // as a join that completes later would
        ASSERT_TRUE(waitUntil([&] { return rig.repliesOf<msg::Controls>().size() - before ==
                                           c.sentAtOnce + c.sentAtFollowUp; }, 10s));
        spin(300ms); // the follow-up has run by now, however late; nothing else comes
        const QList<msg::Controls> sent = rig.repliesOf<msg::Controls>();
        EXPECT_EQ(sent.size() - before, c.sentAtOnce + c.sentAtFollowUp);
        EXPECT_EQ(rig.server->controls().darkMode, std::optional<bool>(c.sentAtOnce + c.sentAtFollowUp > 0));
        if (sent.size() > before)
            EXPECT_EQ(sent.last().value, rig.server->controls());
    }
}

// Each command keeps its own follow-up: a later command neither cancels an earlier one's
// nor has its own merged into it. One of the two comes long after the test ends, so the
// one broadcast can only be the other's.
TEST(ControlDispatch, EveryCommandHasItsOwnFollowUp)
{
    using namespace std::chrono;
    const struct {
        const char *name;
        milliseconds first, second;
    } cases[] = {
        {"the first command's", 100ms, hours(1)},
        {"the second command's", hours(1), 100ms},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DispatchRig rig;
        rig.server->rereadControls();
        const qsizetype before = rig.repliesOf<msg::Controls>().size();
        rig.server->setControlFollowUp(c.first);
        rig.serve(msg::Control{control::Brightness{0.1}});
        rig.server->setControlFollowUp(c.second);
        rig.serve(msg::Control{control::Brightness{0.2}});
        rig.fakes.controls->appearance->dark = true;
        ASSERT_TRUE(waitUntil([&] { return rig.repliesOf<msg::Controls>().size() == before + 1; }, 10s));
        EXPECT_EQ(rig.server->controls().darkMode, std::optional<bool>(true));
    }
}

} // namespace
