/*
 * Drives Avahi's poll interface, as implemented on the Qt event loop, through the same function
 * table that Avahi calls. Watches are tried on pipes and timeouts on short delays, with probes
 * that record each call and can free or rearm the object from inside its own callback. Callbacks
 * arrive only while the event loop turns, so each step is followed by spin() or waitUntil().
 */
#include "platform/linux/avahi/qt_avahi_poll.h"

#include "support/wait.h"

#include <QElapsedTimer>

#include <avahi-common/timeval.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <optional>

namespace kest {
namespace {

using namespace std::chrono_literals;
using test::spin;
using test::waitUntil;

// Owns both ends and closes them at the end of its scope. The ends do not block, so drain() stops
// with a failed read once the pipe is empty instead of hanging.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0); }
    ~Pipe()
    {
        close(fds[0]);
        close(fds[1]);
    }
    int readEnd() const { return fds[0]; }
    int writeEnd() const { return fds[1]; }
    void put(char c) { ASSERT_EQ(write(fds[1], &c, 1), 1); }
    void drain()
    {
        char buffer[64];
        while (read(fds[0], buffer, sizeof buffer) > 0) {
        }
    }
};

// What one watch saw, and what it does when it fires.
struct WatchProbe {
    const AvahiPoll *api = nullptr;
    AvahiWatch *watch = nullptr;
    Pipe *pipe = nullptr;
    int fired = 0;
    AvahiWatchEvent lastEvent = AvahiWatchEvent(0);
    AvahiWatchEvent eventsSeenInside = AvahiWatchEvent(0);
    bool freeInside = false;
    bool drainInside = true;

    // The probe travels as the user data pointer, so it must outlive its watch.
    static void callback(AvahiWatch *watch, int, AvahiWatchEvent event, void *self)
    {
        auto *probe = static_cast<WatchProbe *>(self);
        ++probe->fired;
        probe->lastEvent = event;
        // Read here because the events are there only during the callback; outside it
        // watch_get_events() gives 0.
        probe->eventsSeenInside = probe->api->watch_get_events(watch);
        // A pipe left unread stays readable and would make the watch fire again and again, which
        // would upset the exact counts in the tests.
        if (probe->drainInside && (event & AVAHI_WATCH_IN))
            probe->pipe->drain();
        // Freeing comes last, since the watch must not be touched afterwards.
        if (probe->freeInside) {
            probe->api->watch_free(watch);
            probe->watch = nullptr;
        }
    }
};

TEST(QtAvahiPoll, WatchReportsReadableAndWritableDescriptorsOnlyWhileAsked)
{
    QtAvahiPoll poll;
    const AvahiPoll *api = poll.api();
    Pipe pipe;
    WatchProbe reader{api, nullptr, &pipe};
    reader.watch = api->watch_new(api, pipe.readEnd(), AVAHI_WATCH_IN, &WatchProbe::callback, &reader);

    spin(50ms);
    EXPECT_EQ(reader.fired, 0) << "nothing to read yet";

    pipe.put('x');
    ASSERT_TRUE(waitUntil([&] { return reader.fired == 1; }, 2s));
    EXPECT_EQ(reader.lastEvent, AVAHI_WATCH_IN);
    EXPECT_EQ(reader.eventsSeenInside, AVAHI_WATCH_IN);
    EXPECT_EQ(api->watch_get_events(reader.watch), AvahiWatchEvent(0)) << "only inside the callback";

    api->watch_update(reader.watch, AvahiWatchEvent(0));
    pipe.put('y');
    spin(50ms);
    EXPECT_EQ(reader.fired, 1) << "a watch asked for nothing stays quiet";
    // The 'y' written in the meantime is still in the pipe, so asking again reports it without a
    // new write.
    api->watch_update(reader.watch, AVAHI_WATCH_IN);
    ASSERT_TRUE(waitUntil([&] { return reader.fired == 2; }, 2s));

    WatchProbe writer{api, nullptr, &pipe};
    writer.watch = api->watch_new(api, pipe.writeEnd(), AVAHI_WATCH_OUT, &WatchProbe::callback, &writer);
    // An almost empty pipe stays writable, so this watch may fire more than once before the check;
    // hence no exact count.
    ASSERT_TRUE(waitUntil([&] { return writer.fired > 0; }, 2s));
    EXPECT_EQ(writer.lastEvent, AVAHI_WATCH_OUT);

    api->watch_free(reader.watch);
    api->watch_free(writer.watch);
    pipe.put('z');
    const int before = reader.fired;
    spin(50ms);
    EXPECT_EQ(reader.fired, before);
}

TEST(QtAvahiPoll, WatchFreedInsideItsCallbackIsNotCalledAgain)
{
    QtAvahiPoll poll;
    const AvahiPoll *api = poll.api();
    Pipe pipe;
    WatchProbe probe{api, nullptr, &pipe};
    probe.freeInside = true;
    probe.drainInside = false; // stays readable: a live watch would fire again at once
    probe.watch = api->watch_new(api, pipe.readEnd(), AVAHI_WATCH_IN, &WatchProbe::callback, &probe);

    pipe.put('x');
    ASSERT_TRUE(waitUntil([&] { return probe.fired > 0; }, 2s));
    spin(100ms);
    EXPECT_EQ(probe.fired, 1);
}

// Notes when each call came, in milliseconds since clock was started, so start it before a timeout
// that is expected to fire. Rearming goes before freeing: with rearmTimes 2 and freeInside set,
// the first two calls rearm and the third frees.
struct TimeoutProbe {
    const AvahiPoll *api = nullptr;
    AvahiTimeout *timeout = nullptr;
    QElapsedTimer clock;
    QList<qint64> firedAtMs;
    int rearmTimes = 0;
    bool freeInside = false;

    static void callback(AvahiTimeout *timeout, void *self)
    {
        auto *probe = static_cast<TimeoutProbe *>(self);
        probe->firedAtMs.append(probe->clock.elapsed());
        if (probe->rearmTimes > 0) {
            --probe->rearmTimes;
            timeval when;
            // The time handed over is absolute: avahi_elapse_time() adds 30 ms to the present,
            // with no random spread.
            probe->api->timeout_update(timeout, avahi_elapse_time(&when, 30, 0));
        } else if (probe->freeInside) {
            probe->api->timeout_free(timeout);
            probe->timeout = nullptr;
        }
    }
};

TEST(QtAvahiPoll, TimeoutFiresOnceAtItsAbsoluteTimeAndCanBeRearmedOrDisarmed)
{
    QtAvahiPoll poll;
    const AvahiPoll *api = poll.api();

    TimeoutProbe once{api};
    once.clock.start();
    timeval when;
    once.timeout = api->timeout_new(api, avahi_elapse_time(&when, 80, 0), &TimeoutProbe::callback, &once);
    ASSERT_TRUE(waitUntil([&] { return !once.firedAtMs.isEmpty(); }, 2s));
    // The deadline is on the wall clock, while elapsed() counts whole milliseconds on its own
    // clock, so a call at the right moment may read 79.
    EXPECT_GE(once.firedAtMs.first(), 79) << "never before its time";
    spin(150ms);
    EXPECT_EQ(once.firedAtMs.size(), 1) << "an expired timeout stays disarmed";

    TimeoutProbe past{api};
    past.clock.start();
    timeval earlier;
    gettimeofday(&earlier, nullptr);
    earlier.tv_sec -= 5;
    past.timeout = api->timeout_new(api, &earlier, &TimeoutProbe::callback, &past);
    ASSERT_TRUE(waitUntil([&] { return !past.firedAtMs.isEmpty(); }, 1s)) << "a time in the past is due now";

    TimeoutProbe disarmed{api};
    // A null time makes a timeout that exists but is not armed; passing null to timeout_update()
    // below disarms one that was.
    disarmed.timeout = api->timeout_new(api, nullptr, &TimeoutProbe::callback, &disarmed);
    TimeoutProbe cancelled{api};
    cancelled.timeout = api->timeout_new(api, avahi_elapse_time(&when, 30, 0), &TimeoutProbe::callback, &cancelled);
    api->timeout_update(cancelled.timeout, nullptr);
    spin(100ms);
    EXPECT_TRUE(disarmed.firedAtMs.isEmpty());
    EXPECT_TRUE(cancelled.firedAtMs.isEmpty());

    TimeoutProbe repeating{api};
    repeating.rearmTimes = 2;
    repeating.freeInside = true;
    repeating.clock.start();
    repeating.timeout = api->timeout_new(api, avahi_elapse_time(&when, 10, 0), &TimeoutProbe::callback, &repeating);
    // The calls are due about 10, 40 and 70 ms after the start, the later two each 30 ms after the
    // call before.
    ASSERT_TRUE(waitUntil([&] { return repeating.firedAtMs.size() == 3; }, 2s));
    spin(100ms);
    EXPECT_EQ(repeating.firedAtMs.size(), 3) << "freed inside its third call";
    EXPECT_EQ(repeating.timeout, nullptr);

    // The repeating timeout is not in this list because it freed itself in its callback.
    api->timeout_free(once.timeout);
    api->timeout_free(past.timeout);
    api->timeout_free(disarmed.timeout);
    api->timeout_free(cancelled.timeout);
}

TEST(QtAvahiPoll, DestroyingThePollReleasesWhatAvahiLeftBehind)
{
    Pipe pipe;
    // Lives outside the block, as the pipe does, so a callback arriving after the poll is gone
    // would still have a valid counter to raise.
    int calls = 0;
    {
        QtAvahiPoll poll;
        const AvahiPoll *api = poll.api();
        // The returned pointers are dropped on purpose: with nobody left to free the watch and the
        // timeout, the poll's destructor has to.
        api->watch_new(api, pipe.readEnd(), AVAHI_WATCH_IN,
                       [](AvahiWatch *, int, AvahiWatchEvent, void *calls) { ++*static_cast<int *>(calls); },
                       &calls);
        timeval when;
        api->timeout_new(api, avahi_elapse_time(&when, 10, 0),
                         [](AvahiTimeout *, void *calls) { ++*static_cast<int *>(calls); }, &calls);
        // Freed but not yet deleted by the event loop.
        api->timeout_free(api->timeout_new(api, nullptr, [](AvahiTimeout *, void *) {}, nullptr));
    }
    pipe.put('x');
    // Waits well past the 10 ms timeout with a readable pipe, so a watch or a timeout that had
    // survived would be counted.
    spin(50ms);
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace kest
