#pragma once

#include "protocol/pairing.h"
#include "protocol/wire.h"
#include "server/ready_link.h"
#include "server/server.h"
#include "server/server_fixture.h"
#include "sources/extras/extras_source.h"
#include "sources/media/now_playing_source.h"
#include "support/psk_tablet.h"
#include "support/wait.h"

#include <QStringList>

#include <memory>

namespace kest::test {

inline const QByteArray linkTestSalt = "test-salt-nineteen!";

// The messages a newly ready link sees, in order, with nothing rendered or captured: the
// snapshot on that link, then the pushes to every ready link.
inline const QStringList readySnapshot{"appList", "usage",   "runningApps", "status",   "storage",
                                       "batteries", "calendar", "controls", "desktop", "bookmarks",
                                       "bookmarkSource", "extras", "recentFiles", "downloads",
                                       "nowPlaying", "musicApp"};
inline const QStringList readyPushes = readySnapshot.mid(readySnapshot.indexOf(QStringLiteral("extras")));

// The kinds of messages sent, without what the application rescan that every ready link
// starts pushes when it ends (appList, usage, runningApps outside a snapshot), which can
// come at any point after the snapshot.
inline QStringList served(const QStringList &kinds)
{
    static const QStringList snapshotStart = readySnapshot.mid(0, 4);
    static const QStringList rescan{"appList", "usage", "runningApps"};
    QStringList kept;
    for (qsizetype i = 0; i < kinds.size();) {
        if (kinds.mid(i, snapshotStart.size()) == snapshotStart) {
            kept += snapshotStart;
            i += snapshotStart.size();
        } else {
            if (!rescan.contains(kinds.at(i)))
                kept.append(kinds.at(i));
            ++i;
        }
    }
    return kept;
}

inline QStringList served(const PskTablet &tablet)
{
    return served(tablet.kinds());
}

// Whether the tablet has seen a link become ready `times` times, the pushes included.
inline bool readied(const PskTablet &tablet, int times)
{
    return tablet.count(QStringLiteral("musicApp")) >= times;
}

// The link key of a code under the test salt, derived once per code.
inline QByteArray testKey(const QByteArray &code)
{
    static QMap<QByteArray, QByteArray> keys;
    if (!keys.contains(code))
        keys.insert(code, Pairing::deriveKey(QString::fromLatin1(code), linkTestSalt).value_or(QByteArray()));
    return keys.value(code);
}

// A tablet stand-in whose key is the code's under the test salt.
inline std::unique_ptr<PskTablet> tabletFor(const QByteArray &code)
{
    return std::make_unique<PskTablet>(opensslKeyHex(code, linkTestSalt));
}

inline ServiceAddress addressOf(const PskTablet &tablet)
{
    return {QHostAddress(QHostAddress::LocalHost), tablet.port()};
}

// A server with its source callbacks installed, as start-up leaves it.
inline std::unique_ptr<Server> makeLinkServer(ServerPlatform platform, LinkTimings timings = {})
{
    auto server = std::make_unique<Server>(std::move(platform));
    server->setLinkTimings(timings);
    server->installSourceCallbacks();
    return server;
}

// One tablet stand-in paired with the code "ABCDEFGH", found as "tablet" once the server
// browses, its link ready; none when it cannot listen or its link does not become ready.
inline std::unique_ptr<PskTablet> linkOneTablet(Server &server, const FakeServerPlatform &fakes)
{
    server.setPairingKey(testKey("ABCDEFGH"));
    auto tablet = tabletFor("ABCDEFGH");
    if (!tablet->listening())
        return nullptr;
    fakes.discovery->advertise(tabletEndpoint(QStringLiteral("tablet")), addressOf(*tablet));
    server.startBrowsing();
    if (!waitUntil([&] { return readied(*tablet, 1); }, std::chrono::seconds(10)))
        return nullptr;
    return tablet;
}

// Whether every link of the server is ready.
inline bool allReady(const Server &server)
{
    for (const Wire *wire : server.links())
        if (!wire->wasReady)
            return false;
    return !server.links().isEmpty();
}

} // namespace kest::test
