#include "server/links/endpoint_connection.h"

#include "fakes/fake_service_discovery.h"
#include "protocol/pairing.h"
#include "protocol/ssl_connection.h"
#include "protocol/wire.h"
#include "support/psk_tablet.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace kest {
namespace {

using namespace std::chrono_literals;
using test::PskTablet;
using test::waitUntil;

const QByteArray salt = "test-salt-nineteen!";

struct Recorded {
    QList<ConnectionState> states;
    QList<Message> messages;
};

// A Wire over an EndpointConnection, as a link makes it.
struct Link {
    Link(std::shared_ptr<FakeServiceDiscovery> discovery, const ServiceInstance &instance, const QByteArray &key)
    {
        auto connection = std::make_shared<EndpointConnection>(
            discovery, instance, [this, key](const ServiceAddress &address) {
                // Counts the calls, so that a test can tell that no connection was even attempted.
                ++opened;
                return std::make_shared<SslConnection>(address.host.toString(), address.port,
                                                       Pairing::tlsParameters(key));
            });
        wire = std::make_unique<Wire>(connection);
        // Both callbacks are set before any test calls start(), so the recorded states include the
        // first one, preparing.
        wire->onState = [this](ConnectionState state, const QString &) { recorded.states.append(state); };
        wire->onMessage = [this](const Message &message) { recorded.messages.append(message); };
    }
    ~Link() { wire->cancel(); }

    int opened = 0;
    Recorded recorded;
    // Declared last and so destroyed first, while the counter and records that its callbacks write
    // to still exist.
    std::unique_ptr<Wire> wire;
};

TEST(EndpointConnection, ConnectsToTheResolvedAddressAndHandsOnWhatWasAskedBefore)
{
    const auto key = Pairing::deriveKey(u"ABCDEFGH", salt);
    ASSERT_TRUE(key);
    // The two ends get their keys from different functions, so the handshake succeeds only if both
    // derive the same key from this code and salt.
    PskTablet tablet(test::opensslKeyHex("ABCDEFGH", salt));
    ASSERT_TRUE(tablet.listening());
    auto discovery = std::make_shared<FakeServiceDiscovery>();
    const ServiceInstance instance{"tablet", "_morvanel._tcp", "local"};
    discovery->advertise(instance, ServiceAddress{QHostAddress(QHostAddress::LocalHost), tablet.port()});

    Link link(discovery, instance, *key);
    link.wire->start();
    link.wire->send(msg::Pong{}); // before the address is known
    ASSERT_TRUE(waitUntil([&] { return link.recorded.states.contains(ConnectionState::ready); }, 10s));
    EXPECT_EQ(link.opened, 1);
    EXPECT_EQ(discovery->resolutions(), QList<ServiceInstance>{instance});

    ASSERT_TRUE(waitUntil([&] { return tablet.count("pong") == 1; }, 10s));
    tablet.send(R"({"v":1,"msg":{"ping":{}}})");
    ASSERT_TRUE(waitUntil([&] { return !link.recorded.messages.isEmpty(); }, 10s));
    EXPECT_TRUE(std::holds_alternative<msg::Ping>(link.recorded.messages.first()));
}

TEST(EndpointConnection, UnresolvableTabletFailsAndCancelBeforeResolvingEndsQuietly)
{
    auto discovery = std::make_shared<FakeServiceDiscovery>();
    const ServiceInstance gone{"gone", "_morvanel._tcp", "local"};
    // The instance is known to discovery but has no address, so resolving it fails.
    discovery->advertise(gone, std::nullopt);
    const QByteArray key(32, 'k');

    Link unresolved(discovery, gone, key);
    unresolved.wire->start();
    ASSERT_TRUE(waitUntil([&] { return unresolved.recorded.states.contains(ConnectionState::failed); }, 5s));
    EXPECT_EQ(unresolved.opened, 0);
    EXPECT_EQ(unresolved.recorded.states,
              (QList<ConnectionState>{ConnectionState::preparing, ConnectionState::failed}));

    Link cancelled(discovery, gone, key);
    cancelled.wire->start();
    // No events are processed between start and cancel, so the answer from discovery can only come
    // afterwards.
    cancelled.wire->cancel();
    ASSERT_TRUE(waitUntil([&] { return cancelled.recorded.states.contains(ConnectionState::cancelled); }, 5s));
    // Leaves time for a late answer to do harm; without it the checks below could pass before the
    // answer came.
    test::spin(100ms);
    EXPECT_EQ(cancelled.opened, 0) << "a resolution that arrives after the cancel opens nothing";
    EXPECT_EQ(cancelled.recorded.states.count(ConnectionState::cancelled), 1);
    EXPECT_FALSE(cancelled.recorded.states.contains(ConnectionState::failed));
}

} // namespace
} // namespace kest
