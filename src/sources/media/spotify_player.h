#pragma once

#include "sources/media/mpris_player.h"

#include <QObject>

#include <optional>

namespace kest {

// The button the tablet pressed for the current player.
enum class MediaButton { playPause, next, previous };

// The streaming player ("Spotify") as the now-playing source sees it: whether it runs, its
// state and cover, its buttons, and a signal when its state changed. The blocking calls
// are made on the media worker only; `changed` comes on the object's own thread.
class SpotifyPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool running() const = 0;
    // None while it is stopped or plays nothing with a title.
    virtual std::optional<MprisReading> read() const = 0;
    virtual void press(MediaButton button) = 0;

signals:
    void changed();
};

} // namespace kest
