// How long the main thread stalls while the keyring is slow: a 10 ms timer on the main
// thread notes the longest gap between two of its firings while a pairing code is entered
// and applied, and while the NAS settings are saved and the login that follows reads the
// password back, against a keyring stand-in that answers every call after 2 s (a slow
// Secret Service, or one waiting on an unlock prompt). Goal: `longest_gap_ms` under 50.
// `BM_NothingToDo` gives the floor the machine's load alone sets. The stand-in NAS
// (tests/nas/fake_dsm.py) answers on loopback.
#include "nas/fake_dsm.h"
#include "nas/nas_source.h"
#include "platform/notifier.h"
#include "server/server.h"
#include "server/server_fixture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <thread>

namespace {

using namespace kest;
using namespace std::chrono_literals;

constexpr auto keyringAnswersAfter = 2s;

class SlowKeyring final : public SecretStore {
public:
    SecretRead read(const SecretId &item, UnlockPrompt prompt) override
    {
        std::this_thread::sleep_for(keyringAnswersAfter);
        return inner.read(item, prompt);
    }
    Outcome store(const SecretId &item, const QByteArray &secret) override
    {
        std::this_thread::sleep_for(keyringAnswersAfter);
        return inner.store(item, secret);
    }
    void remove(const SecretId &item) override
    {
        std::this_thread::sleep_for(keyringAnswersAfter);
        inner.remove(item);
    }

    FakeSecretStore inner;
};

// The longest gap between two firings of a 10 ms timer on the main thread.
class GapMeter {
public:
    GapMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, since_.restart());
            ++firings_;
        });
        since_.start();
        timer_.start(10ms);
    }
    qint64 longestMs() const { return longest_; }
    int firings() const { return firings_; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
    int firings_ = 0;
};

// Runs the event loop until the condition holds; sleeps between events, so the bench itself
// keeps no core busy. The meter's timer wakes it at least every 10 ms.
template<class Condition>
bool spinUntil(Condition condition, std::chrono::milliseconds limit = 60s)
{
    QTimer tick;
    tick.start(10ms);
    QDeadlineTimer deadline(limit);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return condition();
}

// Runs `action`, then the event loop until `done` holds and the meter has fired twice more
// (so a stall that ended just before `done` held is counted too); the longest gap in ms, or
// -1 when `done` never held.
template<class Action, class Done>
double longestGapWhile(Action action, Done done)
{
    GapMeter meter;
    action();
    if (!spinUntil(done))
        return -1;
    const int firings = meter.firings();
    spinUntil([&] { return meter.firings() >= firings + 2; });
    return double(meter.longestMs());
}

class SilentNotifier final : public Notifier {
public:
    void requestAuthorization(std::function<void(bool)> answer) override { answer(false); }
    void post(const Notice &, std::function<void(bool)> done) override { done(false); }
};

// The floor: the same meter over an event loop with nothing to do, for as long as the
// others take. On a loaded machine the scheduler alone makes gaps of this size.
void BM_NothingToDo(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer elapsed;
        elapsed.start();
        state.counters["longest_gap_ms"] = longestGapWhile([] {}, [&] { return elapsed.elapsed() >= 4000; });
    }
}
BENCHMARK(BM_NothingToDo)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PairingWithASlowKeyring(benchmark::State &state)
{
    for (auto _ : state) {
        test::FakeServerPlatform fakes;
        ServerPlatform platform = fakes.platform();
        platform.discovery = nullptr;
        platform.secrets = std::make_shared<SlowKeyring>();
        Server server(platform);
        if (!spinUntil([&] { return server.pairingLoaded(); })) {
            state.SkipWithError("the stored key never came");
            return;
        }
        const double gap = longestGapWhile([&] { server.setPairingCode(QStringLiteral("ABCD-EFGH")); },
                                           [&] { return server.paired(); });
        if (gap < 0) {
            state.SkipWithError("the code was never applied");
            return;
        }
        state.counters["longest_gap_ms"] = gap;
    }
}
BENCHMARK(BM_PairingWithASlowKeyring)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SavingTheNASSettingsWithASlowKeyring(benchmark::State &state)
{
    test::FakeDsm dsm;
    if (!dsm.running()) {
        state.SkipWithError("the stand-in NAS did not start");
        return;
    }
    for (auto _ : state) {
        auto keyring = std::make_shared<SlowKeyring>();
        auto preferences = std::make_shared<FakePreferences>();
        NASSetup setup{preferences, keyring, std::make_shared<FakeSystemLog>(), std::make_shared<SilentNotifier>()};
        NASSource nas(setup);
        int finished = 0;
        QObject::connect(&nas, &NASSource::refreshFinished, [&] { ++finished; });
        // The save writes the password; the refresh it starts reads it and the device token.
        const double gap = longestGapWhile(
            [&] { nas.save(dsm.address(), QStringLiteral("admin"), QStringLiteral("pw")); },
            [&] { return finished == 1; });
        if (gap < 0 || !nas.sid()) {
            state.SkipWithError("the refresh never finished, or its login failed");
            return;
        }
        state.counters["longest_gap_ms"] = gap;
    }
}
BENCHMARK(BM_SavingTheNASSettingsWithASlowKeyring)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
