#include "platform/linux/pulse_audio_system.h"
#include "sources/controls/audio_controls.h"

#include "support/test_daemons.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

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

} // namespace
} // namespace kest
