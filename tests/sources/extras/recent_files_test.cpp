/*
 * Checks the list of recently used files at three levels. The first runs the real query on a
 * temporary home, with entries recorded by a Python writer, and follows them to the messages sent.
 * The second parses and filters XBEL text held in the test. The third feeds results to the source
 * through a fake query, to pin down what it lists, how far it looks, when it sends and how it
 * starts and stops the query.
 */
#include "extras_rig.h"

#include "platform/linux/recent_xbel.h"
#include "platform/linux/xbel_recent_files.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kest;
using namespace kest::test;

namespace {

const QString recentWriter = QStringLiteral(KEST_TEST_DATA "/write_recent.py");

constexpr double dayRecent = 86'400;

QStringList recentNames(const QList<DesktopItem> &items)
{
    QStringList names;
    for (const DesktopItem &item : items)
        names.append(item.name);
    return names;
}

// Files in a temporary home, recorded as used through the desktop's own writer.
class RecentHome : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir(home.path()).mkpath(".local/share"));
        ASSERT_TRUE(QDir(home.path()).mkpath(".cache"));
        ASSERT_TRUE(QDir(home.path()).mkpath("Library"));
        ASSERT_TRUE(QDir(home.path()).mkpath("folder"));
        for (const char *name : {"a.txt", ".cache/x", "Library/y", "gone.txt", "old.txt", "b.txt"})
            touchFile(home.filePath(name));
        ExtrasPlatform platform = fakes.platform();
        // The recorded entries are dated against real time, so the source needs the real clock
        // here; the two-week cut-off is counted back from it.
        platform.clock = &Date::now;
        // Kept by the test as well as by the source, so that a test can ask whether it still runs.
        query = std::make_shared<XbelRecentFiles>(xbel(), home.path());
        platform.recentFiles = query;
        source = std::make_unique<ExtrasSource>(platform);
        source->send = [this](const Message &m) { sent.append(m); };
        source->active = [] { return true; };
        // With the source's timers stopped, the lists that arrive come from the query and not from
        // a periodic tick.
        for (QTimer *timer : source->timers())
            timer->stop();
    }

    QString xbel() const { return home.filePath(".local/share/recently-used.xbel"); }
    static void touchFile(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // An entry is a path in the home and its age in seconds: "a.txt=60" was used a minute ago. The
    // path is made absolute before it goes to the writer, which has finished when this returns.
    void record(const QStringList &entries)
    {
        QStringList arguments{recentWriter, xbel()};
        for (const QString &entry : entries)
            arguments.append(home.filePath(entry.section(u'=', 0, 0)) + u'=' + entry.section(u'=', 1));
        ASSERT_EQ(QProcess::execute("/usr/bin/python3", arguments), 0);
    }
    // The names in each list sent so far, oldest message first. Other messages are passed over, so
    // the size tells how many lists went out.
    QList<QStringList> sentLists() const
    {
        QList<QStringList> lists;
        for (const Message &m : sent)
            if (const auto *recent = std::get_if<msg::RecentFiles>(&m))
                lists.append(recentNames(recent->value));
        return lists;
    }

    // Declared first and so destroyed last: the directory outlives the source and the query
    // working in it.
    QTemporaryDir home;
    FakeExtrasPlatform fakes;
    std::shared_ptr<XbelRecentFiles> query;
    std::unique_ptr<ExtrasSource> source;
    QList<Message> sent;
};

TEST_F(RecentHome, ListsOnlyExistingPlainFilesOfTheLastTwoWeeksAndFollowsReplacements)
{
    // All but a.txt must be dropped, for a different reason each: a hidden directory, Library, a
    // file deleted below, a folder, and an age of 15 days.
    record({"a.txt=60", ".cache/x=50", "Library/y=40", "gone.txt=30", "folder=20", "old.txt=" + QString::number(15 * 86'400)});
    ASSERT_TRUE(QFile::remove(home.filePath("gone.txt")));
    source->wanted = {"recent"};
    // The argument is the previous set of wanted names, so the new one has to be assigned first.
    source->wantedChanged({});
    ASSERT_TRUE(waitUntil([&] { return !sentLists().isEmpty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(sentLists().last(), QStringList{"a.txt"});
    ASSERT_TRUE(source->recent().first().date);
    // Five seconds of slack for the writer's run and the wait.
    EXPECT_NEAR(source->recent().first().date->seconds, Date::now().seconds - 60, 5);
    EXPECT_FALSE(source->recent().first().size);

    // The writer replaces the file by a rename; the change still arrives, batched.
    record({"b.txt=1"});
    ASSERT_TRUE(waitUntil([&] { return sentLists().size() == 2; }, std::chrono::seconds(10)));
    EXPECT_EQ(sentLists().last(), (QStringList{"b.txt", "a.txt"}));
    // Records a file already listed. The names stay the same and only the order changes, which is
    // enough for a new list.
    record({"a.txt=0"});
    ASSERT_TRUE(waitUntil([&] { return sentLists().size() == 3; }, std::chrono::seconds(10)));
    EXPECT_EQ(sentLists().last(), (QStringList{"a.txt", "b.txt"}));

    // Stopped, it hears nothing.
    source->wanted = {};
    source->wantedChanged({"recent"});
    EXPECT_FALSE(query->isRunning());
    record({"b.txt=0"});
    // That nothing arrives cannot be waited for as a condition, so this lets a fixed time pass.
    spin(std::chrono::milliseconds(2'500));
    EXPECT_EQ(sentLists().size(), 3);
}

TEST(RecentXbel, ReadsLocalFilesWithTheLaterOfModifiedAndVisited)
{
    const QByteArray xbel = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks">
  <bookmark href="file:///home/u/a%20b.txt" modified="2026-01-02T00:00:00Z" visited="2026-01-03T00:00:00.5Z">
    <info><metadata owner="x"><bookmark:applications/></metadata></info>
  </bookmark>
  <bookmark href="https://example.invalid/page" modified="2026-01-05T00:00:00Z"/>
  <bookmark href="file:///home/u/c.txt" modified="2026-01-04T00:00:00.123456Z"/>
  <bookmark href="file:///home/u/undated.txt"/>
  <bookmark href="file:///elsewhere/d.txt" modified="2026-01-04T00:00:00Z"/>
  <bookmark href="file:///home/u/broken.txt" modified="2026-01-01T00:00:00Z"
)";
    const QList<RecentResult> entries = readRecentXbel(xbel);
    // Four of six: the web page is no local file and the last bookmark is cut off. The broken end
    // does not cost the entries before it.
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries.at(0).path, "/home/u/a b.txt");
    // The visit on 3 January is later than the change on the 2nd, and its half second is kept.
    EXPECT_DOUBLE_EQ(entries.at(0).lastUsed->toUnix(), QDateTime::fromString("2026-01-03T00:00:00Z", Qt::ISODate).toSecsSinceEpoch() + 0.5);
    // Written with microseconds; a tolerance of 1 ms leaves room for a date that holds
    // milliseconds.
    EXPECT_NEAR(entries.at(1).lastUsed->toUnix(), QDateTime::fromString("2026-01-04T00:00:00Z", Qt::ISODate).toSecsSinceEpoch() + 0.123, 0.001);
    EXPECT_FALSE(entries.at(2).lastUsed);

    // The undated entry and the one outside /home/u/ go. "a b.txt" stays by half a second past the
    // cut-off, and c.txt, a day later, comes first.
    const QList<RecentResult> selected =
        selectRecent(entries, "/home/u/", Date::fromDateTime(QDateTime::fromString("2026-01-03T00:00:00Z", Qt::ISODate)));
    ASSERT_EQ(selected.size(), 2);
    EXPECT_EQ(selected.at(0).path, "/home/u/c.txt");
    EXPECT_EQ(selected.at(1).path, "/home/u/a b.txt");
}

// The list built from the query's results, over a fake query and real files.
class RecentList : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Starts the query, so the tests can deliver results at once.
        rig.want({"recent"});
    }
    // Creates an empty file along with its parent folders, so names such as "Library/prefs.txt"
    // work, and returns its full path.
    QString file(const QString &name)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return path;
    }
    QTemporaryDir dir;
    ExtrasRig rig;
};

TEST_F(RecentList, SkipsWhatTheTabletCannotOpenAndExaminesEightyForSixteen)
{
    QDir(dir.path()).mkpath("Folder");
    QDir(dir.path()).mkpath("Tool.app");
    // The fake query delivers these as they stand, so the source itself has to drop the unfit
    // ones. An undated result is kept here, although selectRecent leaves such entries out.
    const QList<RecentResult> results = {
        {file("Library/prefs.txt"), Date{5}},
        {file(".hidden/x.txt"), Date{5}},
        {file("plain.app"), Date{5}},
        {file("shot.APP"), Date{4}}, // only the exact extension is left out
        {dir.filePath("Tool.app"), Date{5}},
        {dir.filePath("Folder"), Date{5}},
        {dir.filePath("missing.txt"), Date{5}},
        {QString(), Date{5}},
        {file("kept.txt"), std::nullopt},
    };
    rig.fakes.recentQuery->deliver(results);
    ASSERT_EQ(rig.sentOf<msg::RecentFiles>().size(), 1);
    const QList<DesktopItem> items = rig.sentOf<msg::RecentFiles>().first().value;
    EXPECT_EQ(recentNames(items), (QStringList{"shot.APP", "kept.txt"}));
    EXPECT_EQ(items.first().kind, "file");
    EXPECT_EQ(items.first().date->seconds, 4);
    EXPECT_FALSE(items.last().date);
    // The icon is a key made of "file:" and the path, not picture data.
    EXPECT_EQ(items.first().icon, QByteArray("file:" + dir.filePath("shot.APP").toUtf8()));

    // 79 unlisted results, then 20 plain files: only the one at index 79 is within reach.
    QList<RecentResult> many;
    for (int i = 0; i < 79; ++i)
        many.append({dir.filePath(QStringLiteral("gone%1").arg(i)), Date{1}});
    for (int i = 0; i < 20; ++i)
        many.append({file(QStringLiteral("f%1").arg(i)), Date{1}});
    rig.fakes.recentQuery->deliver(many);
    EXPECT_EQ(recentNames(rig.source->recent()), QStringList{"f0"});

    // Without the 79 missing ones, all twenty files are within reach, and the limit of sixteen
    // ends the list at f15.
    many = many.mid(79);
    rig.fakes.recentQuery->deliver(many);
    EXPECT_EQ(rig.source->recent().size(), 16);
    EXPECT_EQ(rig.source->recent().last().name, "f15");
    const qsizetype sends = rig.sentOf<msg::RecentFiles>().size();
    rig.fakes.recentQuery->deliver(many);
    EXPECT_EQ(rig.sentOf<msg::RecentFiles>().size(), sends) << "unchanged: nothing sent";
}

TEST_F(RecentList, StoredWithoutATabletAndCaughtUpByTheNextLink)
{
    // With no link the list is still built and stored but not sent; resendAll delivers it once the
    // link is back.
    rig.linked = false;
    rig.fakes.recentQuery->deliver({{file("a.txt"), Date{1}}});
    EXPECT_TRUE(rig.sentOf<msg::RecentFiles>().isEmpty());
    EXPECT_EQ(rig.source->recent().size(), 1);
    rig.linked = true;
    rig.source->resendAll();
    ASSERT_EQ(rig.sentOf<msg::RecentFiles>().size(), 1);
    EXPECT_EQ(recentNames(rig.sentOf<msg::RecentFiles>().first().value), QStringList{"a.txt"});
}

TEST_F(RecentList, ConfiguredOnceAtTheFirstStartAndRestartedWithTheSameCutOff)
{
    FakeRecentFilesQuery &query = *rig.fakes.recentQuery;
    EXPECT_EQ(query.configures, 1);
    EXPECT_EQ(query.starts, 1);
    ASSERT_TRUE(query.since);
    EXPECT_DOUBLE_EQ(query.since->seconds, rig.fakes.now->seconds - 14 * dayRecent);

    rig.source->startRecentQuery(); // already running
    EXPECT_EQ(query.starts, 1);
    rig.want({});
    EXPECT_EQ(query.stops, 1);
    // A week passes while the query is stopped.
    rig.fakes.now->seconds += 7 * dayRecent;
    rig.want({"recent"});
    EXPECT_EQ(query.starts, 2);
    EXPECT_EQ(query.configures, 1);
    // The cut-off is still the first one: 14 days before the old time is 21 days before the new
    // one.
    EXPECT_DOUBLE_EQ(query.since->seconds, rig.fakes.now->seconds - 21 * dayRecent);
}

} // namespace
