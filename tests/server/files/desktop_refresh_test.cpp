/*
 * Drives a whole Server over fake services and checks which messages its sidebar rebuilds write to
 * a connected tablet. A rebuild runs on the server's utility pool and its result arrives later
 * through the event loop, so the tests wait or spin before they look. The order of messages is
 * part of what is checked, as is silence when a rebuild changes nothing.
 */
#include "fakes/fake_connection.h"
#include "file_test_support.h"
#include "platform/mount_watcher.h"
#include "protocol/wire.h"
#include "server/ready_link.h"
#include "server/server.h"
#include "server/server_fixture.h"
#include "support/wait.h"


using namespace kest;
using namespace kest::test;

namespace {

struct SidebarServer {
    SidebarServer()
    {
        // The fakes have to be in place before the Server is built from this platform. The test
        // keeps its own shared pointers, so it can change volumes or emit mount signals
        // afterwards.
        ServerPlatform platform = fakes.platform();
        platform.files = files.services();
        platform.mounts = mounts;
        server = std::make_unique<Server>(platform);
        wire = test::insertFakeLink(*server, connection);
    }

    // The message names written to the tablet so far, in order.
    QStringList sent() const
    {
        QStringList names;
        for (const QByteArray &line : connection->written()) {
            // The marker is 8 characters long, so start is the first letter of the name:
            // {"msg":{"storage":...}} gives "storage". Each line is expected to contain the
            // marker.
            const int start = line.indexOf("\"msg\":{\"") + 8;
            names.append(QString::fromUtf8(line.mid(start, line.indexOf('"', start) - start)));
        }
        return names;
    }

    FakeServerPlatform fakes;
    FakeFileServices files;
    std::shared_ptr<MountWatcher> mounts = std::make_shared<MountWatcher>();
    std::shared_ptr<FakeConnection> connection = std::make_shared<FakeConnection>();
    // Declared after the fakes and the connection, so it is destroyed before them.
    std::unique_ptr<Server> server;
    Wire *wire = nullptr;
};

MountedVolume externalDisk()
{
    MountedVolume v;
    v.path = QStringLiteral("/media/u/Disk");
    v.isLocal = true;
    v.isInternal = false;
    v.isBrowsable = true;
    return v;
}

} // namespace

TEST(DesktopRefresh, StoresAndSendsOnlyChangedSidebars)
{
    SidebarServer s;
    s.server->refreshDesktop();
    ASSERT_TRUE(waitUntil([&] { return !s.server->desktop().isEmpty(); }));
    EXPECT_EQ(s.server->desktop().first().path, QStringLiteral("/"));
    ASSERT_TRUE(waitUntil([&] { return s.sent() == QStringList{QStringLiteral("desktop")}; }));

    // Two rebuilds with nothing changed: nothing more is sent.
    s.server->refreshDesktop();
    s.server->refreshDesktop();
    // Waiting for the pool only ends the jobs; the spin then lets their results be delivered, so
    // an unwanted message would have time to show up.
    s.server->utilityPool().waitForDone();
    spin(std::chrono::milliseconds(100));
    EXPECT_EQ(s.sent(), QStringList{QStringLiteral("desktop")});
}

TEST(DesktopRefresh, MountSendsStorageThenTheChangedSidebar)
{
    SidebarServer s;
    s.server->refreshDesktop();
    ASSERT_TRUE(waitUntil([&] { return s.sent().size() == 1; }));

    s.files.volumes->setVolumes(QList<MountedVolume>{externalDisk()});
    // Observing comes before the signal, since Qt does not replay a signal to later connections.
    s.server->observeVolumes();
    emit s.mounts->mountsChanged();
    ASSERT_TRUE(waitUntil([&] { return s.server->desktop().size() == 2; }));
    spin(std::chrono::milliseconds(50));
    // The first rebuild, then the mount's storage, then its rebuild, which sees the new disk.
    EXPECT_EQ(s.sent(), (QStringList{QStringLiteral("desktop"), QStringLiteral("storage"), QStringLiteral("desktop")}));
    EXPECT_EQ(s.server->desktop()[1].kind, QStringLiteral("volume"));
}

TEST(DesktopRefresh, StorageGoesOutBeforeTheRebuildFinishes)
{
    SidebarServer s;
    // The slow volume listing holds the rebuild back. The check straight after volumesChanged runs
    // no event loop, so storage must have been written within that call.
    s.files.volumes->delayMs = 200;
    s.files.volumes->setVolumes(QList<MountedVolume>{externalDisk()});
    s.server->volumesChanged();
    EXPECT_EQ(s.sent(), QStringList{QStringLiteral("storage")});
    ASSERT_TRUE(waitUntil([&] { return s.sent().size() == 2; }));
    EXPECT_EQ(s.sent(), (QStringList{QStringLiteral("storage"), QStringLiteral("desktop")}));
}

TEST(DesktopRefresh, ServerGoneBeforeTheRebuildEnds)
{
    SidebarServer s;
    s.files.volumes->delayMs = 200;
    s.server->refreshDesktop();
    s.server.reset(); // waits for the job; its result is dropped with the server
    spin(std::chrono::milliseconds(50));
    EXPECT_TRUE(s.connection->written().isEmpty()) << "nothing reached the link";
}
