/*
 * Checks which links a server broadcast reaches, using fake connections that keep the bytes
 * written to them. A link gets the message only when its connection is ready and the main thread
 * has marked its wire as such, and a message missed is not queued. A message that cannot be
 * encoded is dropped whole.
 */
#include "fakes/fake_connection.h"
#include "protocol/wire.h"
#include "server/ready_link.h"
#include "server/server.h"
#include "server/server_fixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kest;

namespace {

// The connection is shared with the server, so the test can still change its state and read its
// output after handing it over.
struct Link {
    std::shared_ptr<FakeConnection> connection = std::make_shared<FakeConnection>();
    Wire *wire = nullptr;
};

Link addLink(Server &server, const QString &name, bool ready)
{
    Link link;
    link.wire = test::insertFakeLink(server, link.connection, test::tabletEndpoint(name), ready);
    return link;
}

} // namespace

TEST(Broadcast, ReachesOnlyTheLinksReadyAtThatMoment)
{
    test::FakeServerPlatform fakes;
    Server server(fakes.platform());
    Link ready = addLink(server, QStringLiteral("ready"), true);
    Link waiting = addLink(server, QStringLiteral("waiting"), false);
    // Ready on its connection's thread, its snapshot not sent yet by the main thread.
    Link unannounced = addLink(server, QStringLiteral("unannounced"), true);
    // The connection is ready but the flag is not set, which shows that the connection's state
    // alone does not admit a link.
    unannounced.wire->wasReady = false;

    server.broadcast(msg::Pong{});
    ASSERT_EQ(ready.connection->written().size(), 1);
    EXPECT_EQ(ready.connection->written().first(), QByteArray("{\"v\":1,\"msg\":{\"pong\":{}}}\n"));
    EXPECT_TRUE(waiting.connection->written().isEmpty());
    EXPECT_TRUE(unannounced.connection->written().isEmpty());

    // Nothing was held back for the link that was not ready.
    waiting.connection->report(ConnectionState::ready);
    EXPECT_TRUE(waiting.connection->written().isEmpty());
}

TEST(Broadcast, WithNoReadyLinkOrAnUnwritableMessageSendsNothing)
{
    test::FakeServerPlatform fakes;
    Server server(fakes.platform());
    server.broadcast(msg::Pong{});
    Link ready = addLink(server, QStringLiteral("ready"), true);
    MacStatus status;
    // JSON has no form for NaN, so this status cannot be written even though a ready link is there
    // to take it.
    status.cpu = std::numeric_limits<double>::quiet_NaN();
    server.broadcast(msg::Status{status});
    EXPECT_TRUE(ready.connection->written().isEmpty());
}
