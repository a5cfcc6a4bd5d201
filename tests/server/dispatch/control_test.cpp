#include "dispatch_rig.h"

#include <gtest/gtest.h>

using namespace kest;
using namespace kest::test;
using namespace std::chrono_literals;

namespace {

// A command's effect reaches the tablets once: at once when the snapshot shows it at
// once, at the follow-up 1.5 s later when it shows late, never when it shows nothing.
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
        rig.server->rereadControls(); // the stored snapshot is the current one
        const qsizetype before = rig.repliesOf<msg::Controls>().size();

        rig.serve(msg::Control{c.command});
        EXPECT_EQ(rig.repliesOf<msg::Controls>().size() - before, c.sentAtOnce);
        if (c.showsLate)
            rig.fakes.controls->appearance->dark = true; // as a join that completes later would
        spin(1'000ms);
        EXPECT_EQ(rig.repliesOf<msg::Controls>().size() - before, c.sentAtOnce);
        ASSERT_TRUE(waitUntil([&] { return rig.repliesOf<msg::Controls>().size() - before ==
                                           c.sentAtOnce + c.sentAtFollowUp; }, 3s));
        spin(700ms);
        const QList<msg::Controls> sent = rig.repliesOf<msg::Controls>();
        EXPECT_EQ(sent.size() - before, c.sentAtOnce + c.sentAtFollowUp);
        EXPECT_EQ(rig.server->controls().darkMode, std::optional<bool>(c.sentAtOnce + c.sentAtFollowUp > 0));
        if (sent.size() > before)
            EXPECT_EQ(sent.last().value, rig.server->controls());
    }
}

// Each command keeps its own follow-up, comparing with what is stored when it runs.
TEST(ControlDispatch, EveryCommandHasItsOwnFollowUp)
{
    DispatchRig rig;
    rig.server->rereadControls();
    const qsizetype before = rig.repliesOf<msg::Controls>().size();
    rig.serve(msg::Control{control::Brightness{0.1}});
    spin(500ms);
    rig.serve(msg::Control{control::Brightness{0.2}});
    rig.fakes.controls->appearance->dark = true;
    ASSERT_TRUE(waitUntil([&] { return rig.repliesOf<msg::Controls>().size() > before; }, 3s));
    rig.fakes.controls->appearance->dark = false; // the second follow-up sees this
    ASSERT_TRUE(waitUntil([&] { return rig.repliesOf<msg::Controls>().size() == before + 2; }, 3s));
    EXPECT_EQ(rig.server->controls().darkMode, std::optional<bool>(false));
}

} // namespace
