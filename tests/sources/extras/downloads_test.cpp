/*
 * Checks how the extras source finds, orders, names and sends the entries of the download folder.
 * The fixture points HOME at a temporary directory, so the real folder lookup and scan run against
 * files the test makes, and each list that goes out lands in sent. The other two tests need no
 * such home: one reads single entries straight from disk, the other hands made-up entries to
 * applyDownloads to exercise the icon cache. HOME and XDG_CONFIG_HOME belong to the whole process,
 * so the fixture puts them back after each test.
 */
#include "extras_rig.h"

#include "platform/linux/xdg_user_folders.h"
#include "sources/extras/download_listing.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kest;
using namespace kest::test;

namespace {

// A temporary home whose Downloads folder is set the way the desktop sets it.
class DownloadsHome : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        savedHome = qgetenv("HOME");
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        // Both variables must be set before setDownloadFolder runs: the tool inherits them and
        // would otherwise write to the real user's configuration.
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
        setDownloadFolder(home.filePath("Dl"));
        ASSERT_TRUE(QDir().mkpath(home.filePath("Dl")));
        // The source reads the real user folders of this home.
        ExtrasPlatform platform = fakes.platform();
        platform.folders = std::make_shared<XdgUserFolders>();
        source = std::make_unique<ExtrasSource>(platform);
        source->send = [this](const Message &m) { sent.append(m); };
        // With the timers stopped, no tick can add messages to sent, whose exact count the tests
        // compare.
        for (QTimer *timer : source->timers())
            timer->stop();
    }
    void TearDown() override
    {
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }

    void setDownloadFolder(const QString &folder)
    {
        ASSERT_EQ(QProcess::execute("xdg-user-dirs-update", {"--set", "DOWNLOAD", folder}), 0);
    }

    // Each new entry is seen as added after the one before, however coarse the clock.
    void addedAfterLast(const QString &path)
    {
        // Repeats until the entry's time is strictly later than lastAdded, so no two entries tie
        // and the expected order is definite. The path must exist: a missing one reads as
        // distantPast, which is never later, and the loop would not end.
        for (;;) {
            const Date added = readDownloadEntry(path).added;
            if (added.seconds > lastAdded.seconds) {
                lastAdded = added;
                return;
            }
            QThread::msleep(2);
            ::chmod(QFile::encodeName(path).constData(), 0644); // moves the status-change time
        }
    }
    void createFile(const QString &name, const QByteArray &bytes = "data")
    {
        QFile file(home.filePath("Dl/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        addedAfterLast(file.fileName());
    }

    // Scans and waits for the scan's list to be applied.
    QList<QList<DesktopItem>> scanned()
    {
        source->refreshDownloads();
        bool done = false;
        // Queued after the scan, so done means the scan's own work is over; the spin below then
        // lets the event loop deliver the result.
        source->onWork([&done] { done = true; });
        waitUntil([&] { return done; });
        spin(std::chrono::milliseconds(20));
        // The result is cumulative: it holds each list sent since the test began, so a scan that
        // changes nothing returns the same count as before. std::get throws on another kind of
        // message, so sent must hold downloads only.
        QList<QList<DesktopItem>> lists;
        for (const Message &m : sent)
            lists.append(std::get<msg::Downloads>(m).value);
        return lists;
    }

    // Declared before the source, so the directory is removed only after the source has gone.
    QTemporaryDir home;
    QByteArray savedHome, savedConfig;
    Date lastAdded = Date::distantPast();
    FakeExtrasPlatform fakes;
    std::unique_ptr<ExtrasSource> source;
    QList<Message> sent;
};

QStringList namesAndKinds(const QList<DesktopItem> &items)
{
    QStringList out;
    for (const DesktopItem &item : items)
        out.append(item.name + u'/' + item.kind);
    return out;
}

TEST_F(DownloadsHome, NewestTwelveWithPartialDownloadsMarkedAndMovedInFilesFirst)
{
    // File i holds i bytes, so a size identifies its file: item 2 below is f11.txt with 11 bytes.
    for (int i = 1; i <= 11; ++i)
        createFile(QStringLiteral("f%1.txt").arg(i, 2, 10, QChar(u'0')), QByteArray(i, 'x'));
    createFile("x.CRDOWNLOAD");
    ASSERT_TRUE(QDir(home.filePath("Dl")).mkdir("b.download"));
    addedAfterLast(home.filePath("Dl/b.download"));
    // Made last, so it would head the list if hidden entries counted.
    createFile(".hidden");

    QList<QList<DesktopItem>> lists = scanned();
    ASSERT_EQ(lists.size(), 1);
    const QList<DesktopItem> items = lists.first();
    // Thirteen visible entries compete for twelve places: b, x and f11 down to f02 fill them, and
    // f01, the oldest, drops out.
    QStringList expected = {"b/downloading", "x/downloading"};
    for (int i = 11; i >= 2; --i)
        expected.append(QStringLiteral("f%1.txt/file").arg(i, 2, 10, QChar(u'0')));
    EXPECT_EQ(namesAndKinds(items), expected);
    EXPECT_EQ(items.at(0).path, home.filePath("Dl/b.download"));
    EXPECT_FALSE(items.at(0).size) << "a folder reports no size";
    EXPECT_EQ(items.at(0).icon, QByteArray("file:" + home.filePath("Dl/b.download").toUtf8()))
        << "an unfinished download is drawn as a file";
    EXPECT_EQ(items.at(2).size, 11);
    ASSERT_TRUE(items.at(2).date);
    EXPECT_GT(items.at(2).date->seconds, Date::fromUnix(1'700'000'000).seconds);

    // Unchanged: nothing goes out.
    EXPECT_EQ(scanned().size(), 1);

    // An old file moved in counts from its move.
    QFile old(home.filePath("old.pdf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    // Sets an old modification time; the first place expected below shows that this time does not
    // decide the order.
    ASSERT_EQ(QProcess::execute("touch", {"-d", "2001-01-01", old.fileName()}), 0);
    ASSERT_TRUE(QFile::rename(old.fileName(), home.filePath("Dl/old.pdf")));
    lists = scanned();
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists.last().first().name, "old.pdf");
    EXPECT_EQ(lists.last().size(), downloadsShown);
    // The new arrival pushes one more out: old.pdf, b, x and f11 down to f03 make twelve.
    EXPECT_EQ(lists.last().last().name, "f03.txt");
    // Icons already drawn are reused.
    EXPECT_EQ(fakes.icons->drawn.count(home.filePath("Dl/f05.txt")), 1);
}

TEST_F(DownloadsHome, FolderSetToTheHomeIsNoneAndAnUnreadableOneEmptiesTheListOnce)
{
    createFile("a.txt");
    // a.txt lies in Dl, not here. The list was empty already, so nothing is sent either.
    setDownloadFolder(home.path());
    EXPECT_TRUE(scanned().isEmpty());
    EXPECT_TRUE(source->downloads().isEmpty());

    setDownloadFolder(home.filePath("Dl"));
    ASSERT_EQ(scanned().size(), 1);
    // This folder is never created. Going from one item to none is a change and is sent; the
    // repeated scan finds the list still empty and sends nothing.
    setDownloadFolder(home.filePath("gone"));
    QList<QList<DesktopItem>> lists = scanned();
    ASSERT_EQ(lists.size(), 2);
    EXPECT_TRUE(lists.last().isEmpty());
    EXPECT_EQ(scanned().size(), 2);
}

TEST(DownloadEntries, KindsNamesAndSizes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("plain"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("Movie.app"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("b.Download"));
    for (const char *name : {"a.crdownload", "c.PART", "d.partial", "e.txt", "archive.tar.part", "noext"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // These are the 5 bytes expected in the rows; each file is flushed and closed when its
        // QFile leaves scope.
        file.write("12345");
    }
    // The target is a folder, so following the link would give the kind "folder" and no size.
    ASSERT_TRUE(QFile::link(dir.filePath("plain"), dir.filePath("link")));
    struct Row {
        const char *entry, *name, *kind;
        std::optional<qint64> size;
    };
    // Endings match in any letter case and only the last one is cut, so archive.tar.part becomes
    // archive.tar. An unfinished download may also be a folder, which then has no size.
    const Row rows[] = {
        {"plain", "plain", "folder", std::nullopt},
        {"Movie.app", "Movie.app", "folder", std::nullopt}, // no packages here
        {"b.Download", "b", "downloading", std::nullopt},
        {"a.crdownload", "a", "downloading", 5},
        {"c.PART", "c", "downloading", 5},
        {"d.partial", "d", "downloading", 5},
        {"archive.tar.part", "archive.tar", "downloading", 5},
        {"e.txt", "e.txt", "file", 5},
        {"noext", "noext", "file", 5},
        {"link", "link", "file", std::nullopt}, // read as the link itself
        {"missing", "missing", "file", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.entry);
        const DownloadEntry entry = readDownloadEntry(dir.filePath(row.entry));
        EXPECT_EQ(downloadName(entry), row.name);
        EXPECT_EQ(downloadKind(entry), row.kind);
        // A link's own size is the length of its target path, which varies with the temporary
        // directory, so only its presence is checked.
        if (QLatin1String(row.entry) == QLatin1String("link"))
            EXPECT_TRUE(entry.size.has_value()) << "a link is read as itself";
        else
            EXPECT_EQ(entry.size, row.size);
        if (QLatin1String(row.entry) == QLatin1String("missing"))
            EXPECT_EQ(entry.added.seconds, Date::distantPastSeconds);
    }
}

TEST(DownloadIcons, CacheEmptiesOnceAChangedListLeavesMoreThan200)
{
    ExtrasRig rig;
    const auto round = [](int n) {
        // The round number is part of each path, so every round brings twelve paths the cache has
        // not seen.
        QList<DownloadEntry> entries;
        for (int i = 0; i < downloadsShown; ++i)
            entries.append(DownloadEntry{QStringLiteral("/dl/%1-%2").arg(n).arg(i), Date{double(n)}, 1, false, false});
        return entries;
    };
    int n = 0;
    // Sixteen rounds give 192 icons; the loop stops there because another twelve would make 204.
    while (rig.source->iconCache().size() + downloadsShown <= 200)
        rig.source->applyDownloads(round(n++));
    EXPECT_EQ(rig.source->iconCache().size(), 192);
    rig.source->applyDownloads(round(n++)); // 204 remembered: emptied after storing
    EXPECT_TRUE(rig.source->iconCache().isEmpty());
    EXPECT_EQ(rig.sentOf<msg::Downloads>().size(), n);
    const qsizetype drawn = rig.fakes.icons->drawn.size();
    // n is 17 here, so round(16) repeats the list applied last.
    rig.source->applyDownloads(round(n - 1)); // the same list: nothing sent, icons drawn again
    EXPECT_EQ(rig.fakes.icons->drawn.size(), drawn + downloadsShown);
    EXPECT_EQ(rig.sentOf<msg::Downloads>().size(), n);

    // No icon: nothing remembered for that path, and the item goes without one.
    rig.fakes.icons->noIcon.insert("/dl/none");
    rig.source->applyDownloads({DownloadEntry{"/dl/none", Date::distantPast(), std::nullopt, false, false}});
    EXPECT_FALSE(rig.source->iconCache().contains("/dl/none"));
    EXPECT_FALSE(rig.source->downloads().first().icon);
    EXPECT_EQ(rig.source->downloads().first().date->seconds, Date::distantPastSeconds);
}

} // namespace
