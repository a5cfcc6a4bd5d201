/*
 * Turns one MPRIS player's D-Bus properties into a reading. present() asks the bus daemon about
 * the name, while read() fetches the player's properties in one GetAll call, checks status and
 * title, and passes the rest through the helpers here. Each helper unwraps the QVariant first and
 * gives an empty map, empty text or no value when the type does not fit, so a missing optional
 * property needs no check of its own.
 */
#include "sources/media/mpris_player.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>

#include <cmath>

namespace kest {

namespace {

const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

QVariantMap asMap(const QVariant &value)
{
    const QVariant plain = dbus::unwrapVariant(value);
    // A map nested in a variant can arrive as a QDBusArgument that is not decoded yet; toMap()
    // would give an empty map for it, so it is demarshalled by hand.
    if (plain.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QVariantMap>(plain.value<QDBusArgument>());
    return plain.toMap();
}

// xesam:artist is a list of names; a few players send one text.
QString joinedNames(const QVariant &value)
{
    const QVariant plain = dbus::unwrapVariant(value);
    if (plain.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QStringList>(plain.value<QDBusArgument>()).join(QStringLiteral(", "));
    if (plain.userType() == QMetaType::QStringList)
        return plain.toStringList().join(QStringLiteral(", "));
    // Only real text passes: toString() alone would also turn a number into an artist name.
    return plain.userType() == QMetaType::QString ? plain.toString() : QString();
}

// Microseconds as seconds; none unless the value is a number.
std::optional<double> seconds(const QVariant &value)
{
    const QVariant plain = dbus::unwrapVariant(value);
    switch (plain.userType()) {
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Double: {
        // 215000000 becomes 215.0; every integer width is accepted because players differ in the
        // type they send.
        const double microseconds = plain.toDouble();
        return std::isfinite(microseconds) ? std::optional<double>(microseconds / 1e6) : std::nullopt;
    }
    // Text that merely looks like a number ends here, as does the invalid QVariant of a missing
    // property.
    default:
        return std::nullopt;
    }
}

} // namespace

MprisPlayer::MprisPlayer(QDBusConnection bus, QString busName, QString application)
    : m_bus(std::move(bus)), m_busName(std::move(busName)), m_application(std::move(application))
{
}

bool MprisPlayer::present() const
{
    // The question goes to the bus daemon, not to the player, so a player that runs but does not
    // answer still counts as present.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("NameHasOwner"));
    call << m_busName;
    const QDBusMessage reply = dbus::callBounded(m_bus, call);
    // An error reply is not a ReplyMessage, and value(0) of an empty list is an invalid QVariant
    // that reads as false.
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

std::optional<MprisReading> MprisPlayer::read() const
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_busName, objectPath,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("GetAll"));
    call << playerInterface;
    const QDBusMessage reply = dbus::callBounded(m_bus, call, &m_backoff);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return std::nullopt;
    const QVariantMap properties = asMap(reply.arguments().front());
    const QString status = dbus::unwrapVariant(properties.value(QStringLiteral("PlaybackStatus"))).toString();
    // Anything but these two states, a missing status included, means there is nothing to show.
    if (status != QLatin1String("Playing") && status != QLatin1String("Paused"))
        return std::nullopt;
    const QVariantMap metadata = asMap(properties.value(QStringLiteral("Metadata")));
    const QString title = dbus::unwrapVariant(metadata.value(QStringLiteral("xesam:title"))).toString();
    if (title.isEmpty())
        return std::nullopt;

    MprisReading reading;
    NowPlaying &state = reading.state;
    state.app = m_application;
    state.title = title;
    state.artist = joinedNames(metadata.value(QStringLiteral("xesam:artist")));
    state.album = dbus::unwrapVariant(metadata.value(QStringLiteral("xesam:album"))).toString();
    state.playing = status == QLatin1String("Playing");
    state.position = seconds(properties.value(QStringLiteral("Position")));
    state.duration = seconds(metadata.value(QStringLiteral("mpris:length")));
    // Stamped after the reply has arrived, so the position above belongs to about this moment.
    state.at = Date::now();
    const QString artUrl = dbus::unwrapVariant(metadata.value(QStringLiteral("mpris:artUrl"))).toString();
    // In strict mode a malformed address gives an invalid QUrl instead of a corrected guess.
    if (!artUrl.isEmpty())
        reading.artUrl = QUrl(artUrl, QUrl::StrictMode);
    return reading;
}

} // namespace kest
