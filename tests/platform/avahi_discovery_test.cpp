/*
 * Runs AvahiServiceDiscovery through browsing, resolving, a daemon restart and a late daemon
 * start. A service lives as long as its Advertisement object, so tests add and withdraw tablets by
 * creating and destroying those. Browse callbacks land in a BrowseLog, which the tests poll with
 * waitUntil under a deadline, because results arrive some time after the call. The handles
 * returned by browse and resolve have to be kept for as long as answers are wanted.
 */
#include "platform/linux/avahi/avahi_service_discovery.h"

#include "support/wait.h"
#include "support/loopback_avahi.h"


#include <gtest/gtest.h>

#include <unistd.h>

// Against a real Avahi daemon that speaks mDNS on the loopback interface only,
// with services advertised by avahi-publish.

namespace kest {
namespace {

using namespace std::chrono_literals;
using test::Advertisement;
using test::LoopbackAvahi;
using test::spin;
using test::waitUntil;

const QString tabletType = QStringLiteral("_morvanel._tcp");

// The process id keeps test processes running side by side from seeing each other's services:
// process 4242 asks for "first" and gets "kest-first-4242".
QString uniqueName(const char *what)
{
    return QStringLiteral("kest-%1-%2").arg(QString::fromLatin1(what)).arg(getpid());
}

// Builds the value a browse is expected to report. Sets are compared by whole instances, so type
// and domain have to match as well as the name.
ServiceInstance tablet(const QString &name)
{
    return {name, tabletType, QStringLiteral("local")};
}

struct BrowseLog {
    QList<QSet<ServiceInstance>> sets;
    int failures = 0;

    // Both lambdas capture this, so the log must stay in place and outlive the browser. The tests
    // declare the log first, which destroys it last.
    ServiceDiscovery::BrowseHandlers handlers()
    {
        return {[this](const QSet<ServiceInstance> &set) { sets.append(set); }, [this] { ++failures; }};
    }
    // Looks at the newest set only, since tablets may show up one at a time on the way to the
    // expected set.
    bool lastIs(const QSet<ServiceInstance> &set) const { return !sets.isEmpty() && sets.last() == set; }
};

class AvahiDiscovery : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
    // daemon.
    void SetUp() override { ASSERT_TRUE(avahi.running()) << avahi.problem().toStdString(); }

    LoopbackAvahi avahi;
    AvahiServiceDiscovery discovery;
};

TEST_F(AvahiDiscovery, BrowseReportsTheCompleteSetAsTabletsComeAndGo)
{
    BrowseLog log;
    auto browser = discovery.browse(tabletType, log.handlers());

    const auto first = tablet(uniqueName("first"));
    const auto second = tablet(uniqueName("second"));
    // Held by pointer so that reset() can withdraw this service while the second one stays up.
    auto firstAd = std::make_unique<Advertisement>(first.name, tabletType, 7001);
    ASSERT_TRUE(firstAd->established());
    ASSERT_TRUE(waitUntil([&] { return log.lastIs({first}); }, 10s));

    Advertisement secondAd(second.name, tabletType, 7002);
    // Another service type on the same daemon: if it leaked into the results, the exact comparison
    // with two tablets below would not match.
    Advertisement otherService(uniqueName("printer"), QStringLiteral("_ipp._tcp"), 7003);
    ASSERT_TRUE(secondAd.established() && otherService.established());
    ASSERT_TRUE(waitUntil([&] { return log.lastIs({first, second}); }, 10s));

    firstAd.reset();
    ASSERT_TRUE(waitUntil([&] { return log.lastIs({second}); }, 10s));
    EXPECT_EQ(browser->results(), QSet<ServiceInstance>{second});
    EXPECT_EQ(log.failures, 0);
    for (qsizetype i = 1; i < log.sets.size(); ++i)
        EXPECT_NE(log.sets.at(i), log.sets.at(i - 1)) << "reported only on a change";
}

TEST_F(AvahiDiscovery, ResolveGivesTheLoopbackAddressAndNoneForAnUnknownTablet)
{
    const auto known = tablet(uniqueName("known"));
    Advertisement ad(known.name, tabletType, 7011);
    ASSERT_TRUE(ad.established());

    // The outer optional tells whether the callback ran, the inner one whether an address was
    // found.
    std::optional<std::optional<ServiceAddress>> got;
    auto pending = discovery.resolve(known, [&](std::optional<ServiceAddress> address) { got = address; });
    EXPECT_FALSE(got) << "never inside the call";
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }, 10s));
    ASSERT_TRUE(got->has_value());
    EXPECT_EQ((*got)->host, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ((*got)->port, 7011);

    std::optional<std::optional<ServiceAddress>> unknown;
    auto lost = discovery.resolve(tablet(uniqueName("absent")),
                                  [&](std::optional<ServiceAddress> address) { unknown = address; });
    // Nobody answers for this name, so the wait is longer than for a known tablet.
    ASSERT_TRUE(waitUntil([&] { return unknown.has_value(); }, 30s));
    EXPECT_FALSE(unknown->has_value());

    // An abandoned resolution never calls back.
    bool called = false;
    // The returned handle is dropped at once, before any event loop has run.
    discovery.resolve(known, [&](std::optional<ServiceAddress>) { called = true; }).reset();
    spin(500ms);
    EXPECT_FALSE(called);
}

TEST_F(AvahiDiscovery, DaemonRestartFailsTheBrowseOnceAndANewBrowseFindsTheTabletAgain)
{
    const auto known = tablet(uniqueName("restart"));
    auto ad = std::make_unique<Advertisement>(known.name, tabletType, 7021);
    ASSERT_TRUE(ad->established());

    BrowseLog log;
    // Declared ahead of the handlers because the failure handler resets it, which destroys the
    // browser while its own callback is still running.
    std::unique_ptr<ServiceBrowser> browser;
    auto handlers = log.handlers();
    // The owner drops the browser from inside its failure handler.
    handlers.failed = [&] {
        ++log.failures;
        browser.reset();
    };
    browser = discovery.browse(tabletType, handlers);
    ASSERT_TRUE(waitUntil([&] { return log.lastIs({known}); }, 10s));

    ASSERT_TRUE(avahi.restartDaemon()) << avahi.problem().toStdString();
    ASSERT_TRUE(waitUntil([&] { return log.failures > 0; }, 10s));
    // Leaves time for a second failure report to show up before the count is checked.
    spin(300ms);
    EXPECT_EQ(log.failures, 1);
    EXPECT_EQ(browser, nullptr);

    // avahi-publish ends with its daemon; the tablet advertises itself again.
    ad = std::make_unique<Advertisement>(known.name, tabletType, 7021);
    ASSERT_TRUE(ad->established());
    // A fresh log, because the sets kept from the first browse already end with this tablet and
    // would satisfy the wait at once.
    BrowseLog again;
    auto second = discovery.browse(tabletType, again.handlers());
    ASSERT_TRUE(waitUntil([&] { return again.lastIs({known}); }, 15s));
    EXPECT_EQ(again.failures, 0);
}

TEST_F(AvahiDiscovery, BrowseStartedBeforeTheDaemonWaitsForItInsteadOfFailing)
{
    // SetUp has already brought the daemon up, so it is stopped here to let the browse begin
    // without one.
    ASSERT_TRUE(avahi.stopDaemon()) << avahi.problem().toStdString();
    BrowseLog log;
    auto browser = discovery.browse(tabletType, log.handlers());
    spin(1500ms);
    EXPECT_EQ(log.failures, 0);

    ASSERT_TRUE(avahi.startDaemon()) << avahi.problem().toStdString();
    const auto late = tablet(uniqueName("late"));
    Advertisement ad(late.name, tabletType, 7031);
    ASSERT_TRUE(ad.established());
    ASSERT_TRUE(waitUntil([&] { return log.lastIs({late}); }, 15s));
    EXPECT_EQ(log.failures, 0);
}

} // namespace
} // namespace kest
