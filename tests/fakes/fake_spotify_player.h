#pragma once

#include "sources/media/spotify_player.h"

#include <QList>
#include <QMutex>

#include <atomic>
#include <functional>

namespace kest {

// A streaming player whose state the test sets; counts the readings and records the
// buttons pressed. Safe to use from the media worker while the test thread sets it.
class FakeSpotifyPlayer final : public SpotifyPlayer {
public:
    bool running() const override { return isRunning.load(); }
    std::optional<MprisReading> read() const override
    {
        reads.fetch_add(1);
        QMutexLocker lock(&m_mutex);
        return m_reading;
    }
    void press(MediaButton button) override
    {
        QMutexLocker lock(&m_mutex);
        m_pressed.append(button);
    }

    // The state and where its cover lies (none when empty).
    void setReading(std::optional<NowPlaying> state, const QUrl &artUrl = {})
    {
        QMutexLocker lock(&m_mutex);
        m_reading = state ? std::optional<MprisReading>(MprisReading{*state, artUrl}) : std::nullopt;
    }
    QList<MediaButton> pressed() const
    {
        QMutexLocker lock(&m_mutex);
        return m_pressed;
    }
    void announceChange() { emit changed(); }

    std::atomic<bool> isRunning{true};
    mutable std::atomic<int> reads{0};

private:
    mutable QMutex m_mutex;
    std::optional<MprisReading> m_reading;
    QList<MediaButton> m_pressed;
};

} // namespace kest
