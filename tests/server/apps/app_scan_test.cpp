/*
 * Checks the application scan: which entries are listed, how they are named and sorted, where
 * icons come from and which threads are involved. FakeWorkspace supplies the installed entries,
 * the icon files and a hook inside the scan. AppScan::run returns its result directly, while start
 * works on a thread pool and hands the result to a receiver on the main thread. A cache built from
 * an earlier list can be passed in, so that known identifiers need no icon lookup.
 */
#include "server/apps/app_icon.h"
#include "server/apps/app_scan.h"

#include "fakes/fake_workspace.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

using namespace kest;

namespace {

// Leaves lastUsed and usedDates unset; a test about usage fills them in itself.
InstalledApp desktopApp(const QString &id, const QString &name)
{
    InstalledApp app;
    app.bundleID = id;
    app.displayName = name;
    app.location = "/apps/" + id + ".desktop";
    return app;
}

// Shows the identifier next to the name, so that two apps with equal names can be told apart in
// the expected order.
QStringList namesOf(const QList<AppInfo> &apps)
{
    QStringList names;
    for (const AppInfo &app : apps)
        names << app.name + " (" + app.bundleID + ")";
    return names;
}

} // namespace

// The expected order ignores case and compares digits as numbers: App 2, app 3, App 10. Plain
// character order would put App 10 first and app 3 last. "Tool 2.5" is listed as "Tool 2" because
// names lose their last extension.
TEST(AppScan, ListsEachIdentifierOnceSortedByNameNeverItself)
{
    FakeWorkspace workspace;
    InstalledApp used = desktopApp("org.a", "App 10");
    used.lastUsed = Date{7000};
    used.usedDates = {Date{5000}, Date{6000}};
    workspace.setInstalled({
        desktopApp("org.b", "Tool 2.5"),
        used,
        desktopApp("org.a", "Shadowed copy"),  // a later entry with a known identifier loses
        desktopApp("own.helper", "Helper"),    // the helper never lists itself
        desktopApp("", "No identifier"),
        desktopApp("org.c", "App 2"),
        desktopApp("org.d", "app 3"),
        desktopApp("org.f", "Same"),
        desktopApp("org.e", "Same"),           // equal names keep the workspace's order
    });
    // The process's own locale is C where no locale is configured, as on CI and for services.
    for (const QLocale &locale : {QLocale(), QLocale::c(), QLocale(QLocale::Korean, QLocale::SouthKorea)}) {
        EXPECT_EQ(namesOf(AppScan(workspace, "own.helper", locale).run({}).apps),
                  (QStringList{"App 2 (org.c)", "app 3 (org.d)", "App 10 (org.a)", "Same (org.f)", "Same (org.e)",
                               "Tool 2 (org.b)"}))
            << qPrintable(locale.name());
    }
    const AppScanResult result = AppScan(workspace, "own.helper").run({});
    // Index 2 is org.a in the sorted list. Its lastUsed is the 7000 set on the entry, not the
    // latest of usedDates, which is 6000.
    ASSERT_TRUE(result.apps.at(2).lastUsed.has_value());
    EXPECT_EQ(result.apps.at(2).lastUsed->seconds, 7000);
    EXPECT_FALSE(result.apps.at(0).lastUsed.has_value());
    // Only identifiers with recorded dates appear in used. The two dates arrive as they were
    // given, without lastUsed added to them.
    ASSERT_EQ(result.used.keys(), QStringList{"org.a"});
    ASSERT_EQ(result.used.value("org.a").size(), 2);
    EXPECT_EQ(result.used.value("org.a").at(1).seconds, 6000);
}

// A dot counts as the start of an extension only with text on both sides and no space following:
// ".hidden", "Ends with dot." and "v1. Notes" stay whole. Only the last part goes, so
// "Archive.tar.gz" becomes "Archive.tar".
TEST(AppScan, NamesLoseTheirLastExtensionOnly)
{
    const struct {
        const char *display, *name;
    } cases[] = {
        {"Tool 2.5", "Tool 2"},      {"LibreOffice 7.4", "LibreOffice 7"}, {"Archive.tar.gz", "Archive.tar"},
        {"Calculator", "Calculator"}, {".hidden", ".hidden"},               {"Ends with dot.", "Ends with dot."},
        {"v1. Notes", "v1. Notes"},   {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(withoutLastExtension(c.display), c.name) << c.display;
}

TEST(AppScan, IconsAreReusedByIdentifierAndDrawnOnlyForNewcomers)
{
    QTemporaryDir dir;
    // The source is 16 by 16 pixels, while the check below expects 224 by 224, so the icon has to
    // be scaled up.
    QImage small(16, 16, QImage::Format_ARGB32);
    small.fill(QColor(255, 0, 0));
    ASSERT_TRUE(small.save(dir.filePath("red.png")));
    QFile svg(dir.filePath("blue.svg"));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16" fill="#0000ff"/></svg>)");
    svg.close();
    QFile broken(dir.filePath("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not an image");
    broken.close();

    FakeWorkspace workspace;
    workspace.setInstalled({desktopApp("org.old", "Old"), desktopApp("org.red", "Red"), desktopApp("org.blue", "Blue"),
                            desktopApp("org.broken", "Broken"), desktopApp("org.none", "None")});
    workspace.setIconFile("org.red", dir.filePath("red.png"));
    workspace.setIconFile("org.blue", dir.filePath("blue.svg"));
    workspace.setIconFile("org.broken", dir.filePath("broken.png"));
    // org.old has a usable icon file too, so finding "kept icon" in the result proves that the
    // cache was preferred over the file.
    workspace.setIconFile("org.old", dir.filePath("red.png"));

    AppInfo previous{"Old", "org.old", QByteArray("kept icon"), std::nullopt};
    // The same identifier a second time: the cache has to keep the first entry's icon.
    AppInfo repeated{"Old again", "org.old", QByteArray("second entry"), std::nullopt};
    const AppIconCache cache = appIconCache({previous, repeated});
    EXPECT_EQ(cache.value("org.old"), "kept icon");

    const AppScanResult result = AppScan(workspace, {}).run(cache);
    QHash<QString, QByteArray> icons;
    for (const AppInfo &app : result.apps)
        icons.insert(app.bundleID, app.icon);
    EXPECT_EQ(icons.value("org.old"), "kept icon");
    EXPECT_EQ(workspace.iconLookups(), 4); // every application but the cached one
    EXPECT_TRUE(icons.value("org.broken").isEmpty());
    EXPECT_TRUE(icons.value("org.none").isEmpty());

    for (const auto &[id, colour] : {std::pair{"org.red", QColor(255, 0, 0)}, std::pair{"org.blue", QColor(0, 0, 255)}}) {
        // Read strictly as PNG, so the SVG source must have been turned into PNG as well.
        const QImage drawn = QImage::fromData(icons.value(id), "PNG");
        ASSERT_FALSE(drawn.isNull()) << id;
        EXPECT_EQ(drawn.size(), QSize(224, 224)) << id;
        EXPECT_TRUE(drawn.hasAlphaChannel()) << id;
        EXPECT_EQ(drawn.pixelColor(0, 0), colour) << id;       // the icon fills the whole square
        EXPECT_EQ(drawn.pixelColor(223, 223), colour) << id;
    }
}

TEST(AppScan, RunsOffTheMainThreadWhileTheMainThreadKeepsServing)
{
    FakeWorkspace workspace;
    workspace.setInstalled({desktopApp("org.a", "A")});
    // The scan stays stuck on its "disk" until the main thread has served ten timer ticks.
    QSemaphore scanning, release;
    // Atomic because the worker writes it and the main thread reads it.
    std::atomic<QThread *> scannedOn{nullptr};
    workspace.setScanHook([&] {
        scannedOn = QThread::currentThread();
        scanning.release();
        release.acquire();
    });
    // Declared after the workspace and the semaphores, so it is destroyed before them; its
    // destructor waits for workers that may still be using them.
    QThreadPool pool;

    QObject receiver;
    std::optional<AppScanResult> result;
    QThread *deliveredOn = nullptr;
    AppScan(workspace, {}).start(pool, {}, &receiver, [&](AppScanResult r) {
        result = std::move(r);
        deliveredOn = QThread::currentThread();
    });
    ASSERT_TRUE(scanning.tryAcquire(1, 60000));

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Compared with == so that the worker is released once, however many ticks follow. At 5 ms
        // a tick that is after about 50 ms.
        if (++ticks == 10)
            release.release();
    });
    ticker.start(5);
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }, std::chrono::seconds(60)));

    ASSERT_TRUE(result.has_value());
    EXPECT_GE(ticks, 10);
    EXPECT_EQ(result->apps.size(), 1);
    EXPECT_NE(scannedOn.load(), QCoreApplication::instance()->thread());
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
}

TEST(AppScan, ResultForAReceiverThatIsGoneIsDropped)
{
    FakeWorkspace workspace;
    workspace.setInstalled({desktopApp("org.a", "A")});
    QThreadPool pool;
    bool delivered = false;
    {
        // The receiver dies at the end of this block, possibly while the scan is still running,
        // and the callback must then never run.
        QObject receiver;
        AppScan(workspace, {}).start(pool, {}, &receiver, [&](AppScanResult) { delivered = true; });
    }
    // Waits for the scan to end and then runs pending events, so that a result posted by mistake
    // would be delivered here and set the flag.
    pool.waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(delivered);
}
