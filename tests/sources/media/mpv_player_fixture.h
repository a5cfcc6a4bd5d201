#pragma once

#include "sources/media/mpris_player.h"
#include "support/test_daemons.h"
#include "support/wait.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kest {

inline const QString mprisPlugin = QStringLiteral("/usr/lib/mpv-mpris/mpris.so");
inline const QString mpvBusName = QStringLiteral("org.mpris.MediaPlayer2.mpv");

// mpv with its MPRIS plugin on a private bus, playing a 600 s tone (no sound output) with a
// cover picture beside it; playerctl reads the same player independently.
class MprisMpv : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *tool : {"mpv", "playerctl", "ffmpeg"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";
        if (!QFile::exists(mprisPlugin))
            GTEST_SKIP() << "mpv-mpris is not installed (scripts/install-deps.sh)";
        ASSERT_TRUE(m_bus.start());

        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                      QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=600"), QStringLiteral("-ac"),
                      QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("8000"), m_dir.filePath(QStringLiteral("tone.wav"))});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        QImage cover(2000, 1000, QImage::Format_RGB32);
        cover.fill(Qt::darkGreen);
        ASSERT_TRUE(cover.save(m_dir.filePath(QStringLiteral("cover.jpg")), "JPEG"));

        m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        // playerctl also lists the system bus's players and gives up when that bus refuses
        // (a socket left by a daemon that no longer runs): point it at the private bus too.
        m_environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_bus.address());
        m_mpv.setProcessEnvironment(m_environment);
        m_mpv.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_mpv.setStandardOutputFile(QProcess::nullDevice());
        m_mpv.start(QStringLiteral("mpv"),
                    {QStringLiteral("--no-config"), QStringLiteral("--really-quiet"), QStringLiteral("--idle=no"), QStringLiteral("--ao=null"),
                     QStringLiteral("--vo=null"), QStringLiteral("--audio-display=no"),
                     QStringLiteral("--force-media-title=Test Tone"), QStringLiteral("--script=") + mprisPlugin,
                     m_dir.filePath(QStringLiteral("tone.wav"))});
        ASSERT_TRUE(m_mpv.waitForStarted(10000));
    }

    void TearDown() override
    {
        if (m_mpv.state() != QProcess::NotRunning) {
            m_mpv.terminate();
            if (!m_mpv.waitForFinished(5000))
                m_mpv.kill();
            m_mpv.waitForFinished(5000);
        }
    }

    QString playerctl(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.start(QStringLiteral("playerctl"), QStringList{QStringLiteral("-p"), QStringLiteral("mpv")} + arguments);
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // Waits until the player has loaded the tone and publishes its length.
    std::optional<MprisReading> loadedReading(const MprisPlayer &player)
    {
        std::optional<MprisReading> reading;
        test::waitUntil([&] { return (reading = player.read()) && reading->state.duration; }, std::chrono::seconds(30));
        return reading;
    }

    test::PrivateBus m_bus;
    QTemporaryDir m_dir;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
    QProcess m_mpv;
};

} // namespace kest
