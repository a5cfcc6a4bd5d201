/*
 * Checks the server's stored values and the signals its setters emit: some compare with the old
 * value and stay silent when nothing changed, others signal at every write. Most tests make one
 * write at a time through signalsFor() and need no event loop. The last two cover callbacks and
 * timers that hold their owner weakly and must go on working, without effect, after it has been
 * deleted.
 */
#include "server/server.h"
#include "server/server_fixture.h"
#include "server/weak_owner.h"
#include "sources/extras/extras_source.h"
#include "nas/nas_source.h"
#include "platform/preference_keys.h"
#include "support/wait.h"

#include "support/wait.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kest;
using namespace std::chrono_literals;

namespace {

// Counts the change signals one write makes.
template<class Signal, class Write>
int signalsFor(Server &server, Signal signal, Write write)
{
    // The spy lives for one write only, so earlier writes are not counted. No event loop runs
    // here, so the signal has to be emitted before the setter returns.
    QSignalSpy spy(&server, signal);
    write(server);
    return spy.count();
}

AppInfo app(const char *id)
{
    // One id fills both name and bundle ID, so two calls with the same id give equal values.
    AppInfo a;
    a.name = QString::fromLatin1(id);
    a.bundleID = QString::fromLatin1(id);
    return a;
}

} // namespace

TEST(ServerState, EqualWritesAreSilentAndRealChangesSignal)
{
    test::FakeServerPlatform fakes;
    Server server(fakes.platform());
    // The count starts at 0, so writing 0 changes nothing; 0 to 2 is a change, and 2 to 2 is not.
    EXPECT_EQ(signalsFor(server, &Server::clientsChanged, [](Server &s) { s.setClients(0); }), 0);
    EXPECT_EQ(signalsFor(server, &Server::clientsChanged, [](Server &s) { s.setClients(2); }), 1);
    EXPECT_EQ(signalsFor(server, &Server::clientsChanged, [](Server &s) { s.setClients(2); }), 0);

    EXPECT_EQ(signalsFor(server, &Server::appsChanged, [](Server &s) { s.setApps({app("a"), app("b")}); }), 1);
    EXPECT_EQ(signalsFor(server, &Server::appsChanged, [](Server &s) { s.setApps({app("a"), app("b")}); }), 0);
    // The same two apps in another order are a change, because the order of the list is part of
    // its value. The wanted topics below are compared without regard to order.
    EXPECT_EQ(signalsFor(server, &Server::appsChanged, [](Server &s) { s.setApps({app("b"), app("a")}); }), 1);

    // Canonically equivalent text is the same value.
    server.setVersionProblem(QString::fromUtf8("caf\xc3\xa9"));
    // The stored text ends in the single character U+00E9, this one in e followed by U+0301.
    // QString's own == compares code units, 4 against 5, and would report a change.
    EXPECT_EQ(signalsFor(server, &Server::versionProblemChanged,
                         [](Server &s) { s.setVersionProblem(QString::fromUtf8("cafe\xcc\x81")); }),
              0);
    // Empty braces clear the notice, which is a change because one was set.
    EXPECT_EQ(signalsFor(server, &Server::versionProblemChanged, [](Server &s) { s.setVersionProblem({}); }), 1);

    EXPECT_EQ(signalsFor(server, &Server::wantedChanged, [](Server &s) { s.setWanted({"nas", "net"}); }), 1);
    EXPECT_EQ(signalsFor(server, &Server::wantedChanged, [](Server &s) { s.setWanted({"net", "nas"}); }), 0);
}

TEST(ServerState, ModelValuesHoldingNaNAlwaysDiffer)
{
    test::FakeServerPlatform fakes;
    Server server(fakes.platform());
    ControlState c = server.controls();
    // NaN is not equal to itself, so the stored copy differs from `c` even when `c` is written a
    // second time, and both writes signal.
    c.volume = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(signalsFor(server, &Server::controlsChanged, [&](Server &s) { s.setControls(c); }), 1);
    EXPECT_EQ(signalsFor(server, &Server::controlsChanged, [&](Server &s) { s.setControls(c); }), 1);
}

TEST(ServerState, SomeFieldsSignalOnEveryWrite)
{
    test::FakeServerPlatform fakes;
    Server server(fakes.platform());
    // Empty is written over empty here, and the signal still comes.
    EXPECT_EQ(signalsFor(server, &Server::transfersChanged, [](Server &s) { s.setTransfers({}); }), 1);
    EXPECT_EQ(signalsFor(server, &Server::linksChanged, [](Server &s) { s.setLinks({}); }), 1);
    // In-place changes signal whatever the outcome.
    EXPECT_EQ(signalsFor(server, &Server::transfersChanged, [](Server &s) { s.removeTransfer("none"); }), 1);
    EXPECT_EQ(signalsFor(server, &Server::heardChanged, [](Server &s) { s.setHeard({"t", "_morvanel._tcp", "local"}, Date{}); }), 1);
    // The same endpoint and the same time as in the line before, and still one signal.
    EXPECT_EQ(signalsFor(server, &Server::heardChanged, [](Server &s) { s.setHeard({"t", "_morvanel._tcp", "local"}, Date{}); }), 1);
}

TEST(ServerState, PairedFollowsTheKeyInOneChange)
{
    test::FakeServerPlatform fakes;
    Server server(fakes.platform());
    EXPECT_FALSE(server.paired());
    QSignalSpy spy(&server, &Server::pairingKeyChanged);
    server.setPairingKey(QByteArray(32, 'k'));
    EXPECT_TRUE(server.paired());
    EXPECT_EQ(spy.count(), 1);
    // Reads through Qt's property system. An unknown name would give an invalid variant and so
    // false, which means this also checks that the property exists.
    EXPECT_EQ(server.property("paired").toBool(), true);
}

TEST(ServerState, InitialControlsAreNoValidSnapshot)
{
    test::FakeServerPlatform fakes;
    Server server(fakes.platform());
    // These are the values before any reading of the controls: locking, display sleep and focus
    // are off, while opening apps is already allowed.
    EXPECT_FALSE(server.controls().canLock);
    EXPECT_FALSE(server.controls().canSleepDisplay);
    EXPECT_FALSE(server.controls().canFocus);
    EXPECT_TRUE(server.controls().canOpenApps);
    EXPECT_TRUE(server.chromeReadable());
}

TEST(ServerState, SourceCallbacksHoldTheServerWeakly)
{
    test::FakeServerPlatform fakes;
    // A NAS address where nothing listens: the monitor's first refresh stores a failure record.
    fakes.preferences->setValue(QString::fromLatin1(prefkey::nasHost), QStringLiteral("127.0.0.1:1"));
    fakes.preferences->setValue(QString::fromLatin1(prefkey::nasUser), QStringLiteral("admin"));
    // Made with new because the server has to be deleted in the middle of the test, while `extras`
    // lives on with its callbacks.
    auto *server = new Server(fakes.platform());
    ExtrasSource extras(fakes.extras.platform());
    EXPECT_FALSE(extras.active()); // the source's own default
    extras.active = server->sourceActive();
    extras.nasInfo = server->sourceNasInfo();
    extras.send = server->sourceSend();
    EXPECT_FALSE(extras.active());
    server->setClients(1);
    // The callback asks the server at each call and keeps no earlier answer: it was false before
    // the client was counted.
    EXPECT_TRUE(extras.active());
    // The refresh has to fail over a real socket first, and its result arrives while the event
    // loop turns.
    ASSERT_TRUE(test::waitUntil([&] { return server->nas().info().has_value(); }));
    ASSERT_TRUE(extras.nasInfo());
    EXPECT_EQ(extras.nasInfo()->error, QStringLiteral("NAS 주소에 닿지 않아요 (127.0.0.1:1)"));
    delete server;
    // With the server gone the callbacks fall back to false and to no value instead of reaching
    // into freed memory.
    EXPECT_FALSE(extras.active());
    EXPECT_FALSE(extras.nasInfo());
    extras.send(msg::Pong{}); // does nothing, and does not crash
}

TEST(WeakOwner, TimerKeepsFiringAndDoesNothingOnceTheOwnerIsGone)
{
    // The counter lives outside the object, so it can still be read after the owner has been
    // deleted.
    struct Owner : QObject {
        int *count;
        explicit Owner(int *c) : count(c) {}
        void tick() { ++*count; }
    };
    int ticks = 0;
    auto *owner = new Owner(&ticks);
    QTimer *timer = makeRepeatingTimer(10ms);
    weakOwnerTimerCall(timer, owner, &Owner::tick);
    EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
    EXPECT_TRUE(test::waitUntil([&] { return ticks >= 2; }));
    delete owner;
    const int before = ticks;
    // A timeout seen after the deletion shows that the timer is still running; without that, an
    // unchanged count would say nothing.
    QSignalSpy fired(timer, &QTimer::timeout);
    EXPECT_TRUE(fired.wait(1000));
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(ticks, before);
    // The timer does not belong to the owner and outlived it, so the test deletes it.
    delete timer;

    int later = 0;
    auto *gone = new Owner(&later);
    weakOwnerCall(10ms, gone, &Owner::tick);
    delete gone;
    // Five times the delay of 10 ms, enough for the call to have come if the deletion had not
    // cancelled its effect.
    test::spin(50ms);
    EXPECT_EQ(later, 0);
}
