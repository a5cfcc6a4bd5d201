/*
 * Connects the Spotify player interface to MPRIS: the bus signal PropertiesChanged becomes
 * changed(), and press() becomes a method call on the same bus name. The signal's contents are not
 * used, so a listener has to call read() for the new state.
 */
#include "sources/media/mpris_spotify.h"

#include "platform/linux/dbus_objects.h"

#include <QDBusMessage>

namespace kest {

namespace {

const QString mprisObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

QString methodOf(MediaButton button)
{
    // Without a default label the compiler can warn when a button is added; playPause leaves the
    // switch for the return below.
    switch (button) {
    case MediaButton::next:
        return QStringLiteral("Next");
    case MediaButton::previous:
        return QStringLiteral("Previous");
    case MediaButton::playPause:
        break;
    }
    return QStringLiteral("PlayPause");
}

} // namespace

MprisSpotify::MprisSpotify(QDBusConnection bus, QString busName, QObject *parent)
    : SpotifyPlayer(parent), m_bus(bus), m_busName(busName), m_player(bus, busName, QStringLiteral("Spotify"))
{
    // Naming the service makes QtDBus follow whoever owns the name, also once it restarts.
    m_bus.connect(m_busName, mprisObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                  QStringLiteral("PropertiesChanged"), this, SLOT(propertiesChanged()));
}

void MprisSpotify::propertiesChanged()
{
    emit changed();
}

void MprisSpotify::press(MediaButton button)
{
    const QDBusMessage call = QDBusMessage::createMethodCall(m_busName, mprisObjectPath,
                                                             QStringLiteral("org.mpris.MediaPlayer2.Player"), methodOf(button));
    // The reply is dropped, so a press that fails goes unreported.
    dbus::callBounded(m_bus, call);
}

} // namespace kest
