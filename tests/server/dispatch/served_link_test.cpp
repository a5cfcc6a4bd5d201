/*
 * Checks which link the server listens to by handing it the same message twice: first through a
 * link that is not the endpoint's current one, then through the current one. The first must leave
 * the heard time, the version notice and the output untouched. The second must update the heard
 * time and clear the notice, whatever its kind.
 */
#include "dispatch_rig.h"

#include <gtest/gtest.h>

using namespace kest;
using namespace kest::test;

namespace {

// Which messages are served: only those of the endpoint's current link, of any kind.
TEST(ServedLink, ReplacedLinkIsDeafWhileEveryCaseOnTheCurrentLinkCountsAsLife)
{
    DispatchRig rig;
    auto oldConnection = std::make_shared<FakeConnection>();
    QPointer<Wire> replaced = new Wire(oldConnection, rig.server.get());
    replaced->start();
    oldConnection->report(ConnectionState::ready);

    struct Case {
        const char *name;
        Message message;
        bool answered;
    };
    const Case cases[] = {
        {"ping", msg::Ping{}, true},
        {"hello", msg::Hello{QStringLiteral("iPad")}, false},
        {"pong", msg::Pong{}, false},   // a case only the helper sends
        {"status", msg::Status{}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set again in each round, because the message served at the end of the round before
        // cleared it.
        rig.server->setVersionProblem(QStringLiteral("notice"));
        const qsizetype before = rig.connection->written().size();
        // Without this step the heard time would be equal before and after a served message.
        rig.now += 1;
        const double heardBefore = rig.server->heard().value(rig.endpoint).seconds;

        rig.server->handle(rig.endpoint, replaced, c.message);
        EXPECT_TRUE(oldConnection->written().isEmpty());
        EXPECT_EQ(rig.server->heard().value(rig.endpoint).seconds, heardBefore);
        EXPECT_TRUE(rig.server->versionProblem());

        rig.serve(c.message);
        EXPECT_EQ(rig.server->heard().value(rig.endpoint).seconds, rig.now);
        EXPECT_FALSE(rig.server->versionProblem());
        EXPECT_EQ(rig.connection->written().size() - before, c.answered ? 1 : 0);
    }
    EXPECT_EQ(rig.repliesOf<msg::Pong>().size(), 1);
}

} // namespace
