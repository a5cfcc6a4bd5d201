#pragma once

#include "platform/linux/dbus_objects.h"
#include "protocol/model/media_records.h"

#include <QDBusConnection>
#include <QUrl>

#include <optional>

namespace kest {

// What a media player tells over MPRIS: its state as a player reading, and where its
// current cover lies (a local file or a web address; empty when it names none).
struct MprisReading {
    NowPlaying state;
    QUrl artUrl;
};

// Reads one MPRIS media player on a D-Bus connection, by its bus name
// ("org.mpris.MediaPlayer2.spotify" for Spotify). Blocking calls with a short time-out:
// for the media worker.
class MprisPlayer {
public:
    static constexpr const char spotifyBusName[] = "org.mpris.MediaPlayer2.spotify";

    // `application` names the player in its readings ("Spotify").
    MprisPlayer(QDBusConnection bus, QString busName, QString application);

    // Whether the bus name has an owner (the player runs).
    bool present() const;
    // None while it is absent, stopped, does not answer or plays nothing with a title.
    // Its position and length come in microseconds and leave as seconds.
    std::optional<MprisReading> read() const;

private:
    QDBusConnection m_bus;
    QString m_busName;
    QString m_application;
    mutable dbus::Backoff m_backoff;
};

} // namespace kest
