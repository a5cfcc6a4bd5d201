/*
 * Checks that opening a file runs its default handler and that revealing one asks the file manager
 * on the bus, or opens the parent folder if there is none. OpenerHome prepares the environment,
 * the bus and the handlers, so it must be constructed before anything touches GIO or the session
 * bus. The handlers leave marker files in the temporary folder, and the tests wait for those,
 * since the handlers are separate processes.
 */
#include "platform/linux/gio_file_opener.h"

#include "support/wait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

// The file opener against real GIO (handlers from desktop entries in a temporary data
// folder) and a private session bus. Each test case runs in its own process, so the
// environment set here is the one GIO and Qt's session bus see first.

namespace kest {
namespace {

using namespace std::chrono_literals;

// A file manager on the bus that notes the items it was asked to show.
class RecordingFileManager final : public QDBusVirtualObject {
public:
    QString introspect(const QString &) const override { return {}; }
    // Returning false makes Qt answer the caller with a D-Bus error, so anything but ShowItems
    // counts as unhandled.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != QLatin1String("ShowItems"))
            return false;
        shown.append(message.arguments().value(0).toStringList());
        // Without a reply the caller would be left waiting until its call times out.
        connection.send(message.createReply());
        return true;
    }
    QStringList shown;
};

struct OpenerHome {
    OpenerHome()
    {
        // Set first, so the bus, too, finds no service it could start.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
        // This folder is never created, which keeps the system's own applications and handlers out
        // of the lookup.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(home.filePath("none")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
        // With --nofork the daemon stays the direct child of this QProcess, so kill() ends it. It
        // prints its address to standard output, where the line is read below.
        bus.start(QStringLiteral("/usr/bin/dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                   QStringLiteral("--address=unix:dir=") + home.path()});
        if (bus.waitForReadyRead(15000))
            qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
        QDir().mkpath(home.filePath("data/applications"));
        QDir().mkpath(home.filePath("config"));
        // Text files are copied to one marker; folders are linked to another.
        entry("kest-text.desktop", "/usr/bin/cp %f " + home.filePath("opened-file"), "text/plain;");
        // The link's target records which folder the handler was given.
        entry("kest-folder.desktop", "/usr/bin/ln -s %f " + home.filePath("opened-folder"), "inode/directory;");
        QFile apps(home.filePath("config/mimeapps.list"));
        apps.open(QIODevice::WriteOnly);
        apps.write("[Default Applications]\ntext/plain=kest-text.desktop\ninode/directory=kest-folder.desktop\n");
    }
    ~OpenerHome()
    {
        // Waits for the daemon to end, so the QProcess is not destroyed while it is still running.
        bus.kill();
        bus.waitForFinished();
    }
    void entry(const char *name, const QString &exec, const char *types)
    {
        QFile f(home.filePath(QStringLiteral("data/applications/") + QLatin1String(name)));
        f.open(QIODevice::WriteOnly);
        f.write("[Desktop Entry]\nType=Application\nName=t\nExec=" + exec.toUtf8() + "\nMimeType=" + types + "\n");
    }

    // Declared before the bus and therefore removed after it, as the bus socket lies in this
    // folder.
    QTemporaryDir home;
    QProcess bus;
};

TEST(GioFileOpener, OpensWithTheDefaultHandlerAndRevealsThroughTheFileManager)
{
    OpenerHome home;
    // In a URL built by plain concatenation, # would start a fragment and %20 would turn into a
    // space, so this name only survives proper encoding.
    const QString folder = home.home.filePath(QStringLiteral("a #1 %20 b"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/notes $(id).txt");
    QFile text(file);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain text\n");
    text.close();

    RecordingFileManager manager;
    // A named connection of its own makes the file manager a separate client on the bus.
    QDBusConnection service = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                                            QStringLiteral("file-manager"));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager));

    GioFileOpener opener;
    opener.open(QUrl::fromLocalFile(file));
    opener.reveal(QUrl::fromLocalFile(file));
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(home.home.filePath("opened-file")); }, 10s));
    ASSERT_TRUE(test::waitUntil([&] { return !manager.shown.isEmpty(); }, 10s));
    QFile copy(home.home.filePath("opened-file"));
    // cp creates the file before filling it, so existence is not enough: "plain text\n" is 11
    // bytes.
    ASSERT_TRUE(test::waitUntil([&] { return copy.size() == 11; }, 5s));
    // In the encoded form # becomes %23 and the literal %20 becomes %2520; decoding must lead back
    // to the same path.
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});
    EXPECT_EQ(QUrl(manager.shown.value(0)).toLocalFile(), file);
    // Gives a wrongly started folder handler time to leave its marker.
    test::spin(200ms);
    EXPECT_FALSE(QFileInfo::exists(home.home.filePath("opened-folder"))) << "the file manager answered";
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
}

TEST(GioFileOpener, RevealWithoutAFileManagerOpensTheParentFolder)
{
    OpenerHome home;
    const QString folder = home.home.filePath(QStringLiteral("docs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile text(folder + QStringLiteral("/x.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));

    GioFileOpener opener;
    // No one owns the file manager's name on this private bus, so the folder handler has to step
    // in.
    opener.reveal(QUrl::fromLocalFile(folder + QStringLiteral("/x.txt")));
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo(home.home.filePath("opened-folder")).isSymLink(); }, 10s));
    EXPECT_EQ(QFileInfo(home.home.filePath("opened-folder")).symLinkTarget(), folder);
}

} // namespace
} // namespace kest
