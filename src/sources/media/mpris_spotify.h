#pragma once

#include "sources/media/spotify_player.h"

#include <QDBusConnection>

namespace kest {

// The streaming player over MPRIS on the session bus: its property changes stand for the
// player's own change notification.
class MprisSpotify final : public SpotifyPlayer {
    Q_OBJECT
public:
    // Made on the main thread, which receives `changed`. `busName` names the player
    // (Spotify's by default; tests point it at another MPRIS player).
    explicit MprisSpotify(QDBusConnection bus, QString busName = QString::fromLatin1(MprisPlayer::spotifyBusName),
                          QObject *parent = nullptr);

    bool running() const override { return m_player.present(); }
    std::optional<MprisReading> read() const override { return m_player.read(); }
    void press(MediaButton button) override;

private slots:
    void propertiesChanged();

private:
    QDBusConnection m_bus;
    QString m_busName;
    MprisPlayer m_player;
};

} // namespace kest
