#include "platform/linux/pulse_audio_system.h"
#include "sources/controls/audio_controls.h"

#include "support/test_daemons.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kest {
namespace {

class PulseAudioTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!daemon.start())
            GTEST_SKIP() << "no PulseAudio daemon can run here";
        audio = std::make_unique<PulseAudioSystem>(daemon.server());
        sink = daemon.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")})
                   .section(QLatin1Char('\t'), 0, 0)
                   .toUInt();
    }
    // The raw volume of the first channel, as pactl prints it ("front-left: 32768 /  50% ...").
    int rawVolume()
    {
        static const QRegularExpression first(QStringLiteral(":\\s*(\\d+)\\s*/"));
        return first.match(daemon.pactl({QStringLiteral("get-sink-volume"), QStringLiteral("kst")})).captured(1).toInt();
    }
    QString mute() { return daemon.pactl({QStringLiteral("get-sink-mute"), QStringLiteral("kst")}); }

    test::PulseDaemon daemon;
    std::unique_ptr<PulseAudioSystem> audio;
    quint32 sink = 0;
};

TEST_F(PulseAudioTest, VolumeCommandsAsTheDaemonSeesThem)
{
    daemon.pactl({QStringLiteral("set-sink-mute"), QStringLiteral("kst"), QStringLiteral("1")});
    setOutputVolume(*audio, 0.5);
    EXPECT_EQ(rawVolume(), 32768);
    EXPECT_EQ(mute(), QStringLiteral("Mute: no"));

    daemon.pactl({QStringLiteral("set-sink-mute"), QStringLiteral("kst"), QStringLiteral("1")});
    setOutputVolume(*audio, 0);
    EXPECT_EQ(rawVolume(), 0);
    EXPECT_EQ(mute(), QStringLiteral("Mute: yes"));

    setOutputVolume(*audio, 1.7);
    EXPECT_EQ(rawVolume(), 65536);
    EXPECT_EQ(mute(), QStringLiteral("Mute: no"));

    setOutputMuted(*audio, true);
    EXPECT_EQ(mute(), QStringLiteral("Mute: yes"));
    EXPECT_EQ(outputMuted(*audio), true);
}

TEST_F(PulseAudioTest, ReadsTheDefaultSinkVolumeAsThe32BitFraction)
{
    daemon.pactl({QStringLiteral("set-sink-volume"), QStringLiteral("@DEFAULT_SINK@"), QStringLiteral("30%")});
    const int raw = rawVolume();
    ASSERT_GT(raw, 0);
    EXPECT_EQ(outputVolume(*audio), double(float(raw / 65536.0)));
    EXPECT_EQ(outputMuted(*audio), false);

    // Above 100 % (the daemon allows it) reads as full.
    daemon.pactl({QStringLiteral("set-sink-volume"), QStringLiteral("kst"), QStringLiteral("98304")});
    EXPECT_EQ(outputVolume(*audio), 1.0);
}

TEST_F(PulseAudioTest, TheNullSinkIsVirtualSoNoOutputAndNoSwitch)
{
    const std::optional<QList<AudioDevice>> devices = audio->devices();
    ASSERT_TRUE(devices);
    ASSERT_EQ(devices->size(), 1);
    EXPECT_EQ(devices->first().id, sink);
    EXPECT_EQ(devices->first().transport, AudioTransport::Virtual);
    EXPECT_TRUE(audioOutputs(*audio).isEmpty());
    EXPECT_EQ(audio->defaultOutput(), sink);

    const QString before = daemon.pactl({QStringLiteral("get-default-sink")});
    setDefaultOutput(*audio, sink);
    EXPECT_EQ(daemon.pactl({QStringLiteral("get-default-sink")}), before);
    // The backend itself can switch; the output list is what refuses.
    EXPECT_TRUE(audio->setDefaultOutput(sink));
    EXPECT_FALSE(audio->setDefaultOutput(sink + 1000));
}

TEST(PulseAudioUnreachable, AnswersNothingAtOnce)
{
    PulseAudioSystem audio(QStringLiteral("unix:/nonexistent/kest/native"));
    EXPECT_FALSE(audio.devices());
    EXPECT_FALSE(audio.defaultOutput());
    EXPECT_FALSE(outputVolume(audio));
    EXPECT_TRUE(audioOutputs(audio).isEmpty());
    setOutputVolume(audio, 0.5); // does nothing and does not hang
}

// A moved clock for the pause after a failure.
struct QuietClock {
    std::chrono::steady_clock::time_point now{};
    PulseAudioSystem::QuietClock function()
    {
        return [this] { return now; };
    }
};

// A server that refused is not asked again for 10 s, even once it runs; the first request
// after that finds it.
TEST(PulseAudioQuietPeriod, ARefusingServerIsLeftAloneForTenSecondsThenFound)
{
    using namespace std::chrono_literals;
    test::PulseDaemon daemon; // not running yet: its socket refuses
    QuietClock clock;
    PulseAudioSystem audio(daemon.server(), 2000ms, clock.function());
    EXPECT_FALSE(audio.devices());
    if (!daemon.start())
        GTEST_SKIP() << "no PulseAudio daemon can run here";
    ASSERT_FALSE(daemon.pactl({QStringLiteral("info")}).isEmpty()) << "the daemon answers";

    clock.now += 9900ms;
    EXPECT_FALSE(audio.devices()) << "still quiet";
    EXPECT_FALSE(audio.defaultOutput()) << "still quiet";
    clock.now += 200ms;
    const auto devices = audio.devices();
    ASSERT_TRUE(devices) << "asked again after 10 s";
    EXPECT_EQ(devices->size(), 1);
}

// A server that takes the connection and never answers costs one time-out per 10 s at first:
// the requests in between make no attempt. Each attempt shows as a connection waiting on the
// listening socket.
TEST(PulseAudioQuietPeriod, AHungServerCostsOneAttemptPerPauseGrowingToAMinute)
{
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("native")));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    const auto closeListener = qScopeGuard([&] { ::close(listener); });
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 16), 0);
    // The connections made since the last look, each closed at once.
    const auto attempts = [&] {
        int count = 0;
        for (int fd; (fd = ::accept(listener, nullptr, nullptr)) >= 0; ++count)
            ::close(fd);
        return count;
    };

    QuietClock clock;
    PulseAudioSystem audio(QStringLiteral("unix:") + dir.filePath(QStringLiteral("native")), 100ms,
                           clock.function());
    EXPECT_FALSE(audio.devices());
    EXPECT_EQ(attempts(), 1);
    for (const std::chrono::milliseconds step : {1000ms, 4000ms, 4900ms}) {
        clock.now += step;
        EXPECT_FALSE(audio.devices());
        EXPECT_FALSE(audio.volume(0));
        EXPECT_EQ(attempts(), 0) << "quiet";
    }
    clock.now += 100ms;
    EXPECT_FALSE(audio.devices());
    EXPECT_EQ(attempts(), 1) << "asked again after 10 s";

    // While it keeps failing, each pause is twice the one before, up to a minute.
    for (const std::chrono::seconds pause : {20s, 40s, 60s, 60s}) {
        clock.now += pause - 100ms;
        EXPECT_FALSE(audio.devices());
        EXPECT_EQ(attempts(), 0) << "quiet for " << pause.count() << " s";
        clock.now += 100ms;
        EXPECT_FALSE(audio.devices());
        EXPECT_EQ(attempts(), 1) << "asked again after " << pause.count() << " s";
    }
}

} // namespace
} // namespace kest
