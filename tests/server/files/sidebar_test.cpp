#include "server/files/sidebar.h"

#include "file_test_support.h"

#include <QDir>
#include <QTemporaryDir>

using namespace kest;
using namespace kest::test;

namespace {

MountedVolume volume(const char *path, std::optional<bool> local, std::optional<bool> internal,
                     bool browsable = true, std::optional<QString> name = std::nullopt)
{
    MountedVolume v;
    v.path = QString::fromUtf8(path);
    v.name = name;
    v.isRootFileSystem = v.path == QLatin1String("/");
    v.isLocal = local;
    v.isInternal = internal;
    v.isBrowsable = browsable;
    return v;
}

QStringList summary(const QList<DesktopItem> &items)
{
    QStringList s;
    for (const DesktopItem &i : items)
        s.append(i.kind + QLatin1Char(' ') + i.name + QLatin1Char(' ') + i.path);
    return s;
}

} // namespace

TEST(Sidebar, OrderKindsAndLabels)
{
    QTemporaryDir home;
    QDir h(home.path());
    for (const char *folder : {"Desktop/Folder 10", "Desktop/Folder 9", "Desktop/alpha", "Desktop/.hidden",
                               "Documents", "Pictures", "Music", "Downloads"})
        ASSERT_TRUE(h.mkpath(QString::fromUtf8(folder)));
    writeFile(h.filePath(QStringLiteral("Desktop/notes.txt")), "x");

    FakeFileServices fakes;
    fakes.volumes->volumes = QList<MountedVolume>{
        volume("/", true, true),
        volume("/srv/share", false, std::nullopt, true, QStringLiteral("Share")),
        volume("/media/u/Disk", true, false, true, QStringLiteral("Disk")),
        volume("/data2", true, true),                      // second internal disk: left out
        volume("/media/u/plain", std::nullopt, std::nullopt), // nothing known: an external volume
        volume("/proc", true, std::nullopt, false),        // not browsable
        volume("/media/u/NAS", false, false),              // network wins over internal flags
    };
    fakes.folders->desktopFolder = h.filePath(QStringLiteral("Desktop"));
    fakes.folders->folders = {
        {UserFolders::Standard::Documents, h.filePath(QStringLiteral("Documents"))},
        {UserFolders::Standard::Pictures, h.filePath(QStringLiteral("Pictures"))},
        {UserFolders::Standard::Movies, h.filePath(QStringLiteral("Movies"))}, // does not exist
        {UserFolders::Standard::Music, h.filePath(QStringLiteral("Music"))},
        {UserFolders::Standard::Downloads, h.filePath(QStringLiteral("Downloads"))},
    };

    const auto items = listDesktopItems(fakes.services());
    const QString d = h.filePath(QStringLiteral("Desktop"));
    EXPECT_EQ(summary(items), (QStringList{
                                  QStringLiteral("volume Macintosh HD /"),
                                  QStringLiteral("volume Disk /media/u/Disk"),
                                  QStringLiteral("volume plain /media/u/plain"),
                                  QStringLiteral("network Share /srv/share"),
                                  QStringLiteral("network NAS /media/u/NAS"),
                                  QStringLiteral("folder alpha ") + d + QStringLiteral("/alpha"),
                                  QStringLiteral("folder Folder 9 ") + d + QStringLiteral("/Folder 9"),
                                  QStringLiteral("folder Folder 10 ") + d + QStringLiteral("/Folder 10"),
                                  QStringLiteral("folder 문서 ") + h.filePath(QStringLiteral("Documents")),
                                  QStringLiteral("folder 사진 ") + h.filePath(QStringLiteral("Pictures")),
                                  QStringLiteral("folder 음악 ") + h.filePath(QStringLiteral("Music")),
                                  QStringLiteral("folder 다운로드 ") + h.filePath(QStringLiteral("Downloads")),
                              }));
    for (const DesktopItem &item : items) {
        EXPECT_TRUE(item.icon.has_value()) << qPrintable(item.path);
        EXPECT_FALSE(item.size.has_value());
        EXPECT_FALSE(item.date.has_value());
    }
}

TEST(Sidebar, DesktopOrderUnderEveryLocale)
{
    QTemporaryDir home;
    QDir h(home.path());
    for (const char *folder : {"Desktop/Folder 10", "Desktop/folder 9", "Desktop/Folder 1", "Desktop/가나", "Desktop/b"})
        ASSERT_TRUE(h.mkpath(QString::fromUtf8(folder)));
    FakeFileServices fakes;
    fakes.folders->desktopFolder = h.filePath(QStringLiteral("Desktop"));
    for (const QLocale &locale : {QLocale(), QLocale::c(), QLocale(QLocale::Korean, QLocale::SouthKorea),
                                  QLocale(QLocale::English, QLocale::UnitedStates)}) {
        const auto items = listDesktopItems(fakes.services(locale));
        QStringList latin; // where Hangul goes depends on the locale
        for (qsizetype i = 1; i < items.size(); ++i) {
            if (items[i].name != QStringLiteral("가나"))
                latin.append(items[i].name);
        }
        EXPECT_EQ(items.size(), 6);
        EXPECT_EQ(latin, (QStringList{QStringLiteral("b"), QStringLiteral("Folder 1"), QStringLiteral("folder 9"),
                                      QStringLiteral("Folder 10")}))
            << qPrintable(locale.name());
    }
}

TEST(Sidebar, StartupNameAndMissingSources)
{
    FakeFileServices fakes;
    fakes.volumes->startupName = QStringLiteral("System");
    fakes.volumes->volumes = std::nullopt; // no list at all
    fakes.folders->desktopFolder = QStringLiteral("/nonexistent/Desktop");
    fakes.icons->missing = true;

    const auto items = listDesktopItems(fakes.services());
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].name, QStringLiteral("System"));
    EXPECT_EQ(items[0].path, QStringLiteral("/"));
    EXPECT_EQ(items[0].kind, QStringLiteral("volume"));
    EXPECT_FALSE(items[0].icon.has_value()); // no icon to draw: absent, the item stays
}

TEST(Sidebar, NoDeduplication)
{
    QTemporaryDir home;
    FakeFileServices fakes;
    fakes.folders->folders = {
        {UserFolders::Standard::Documents, home.path()},
        {UserFolders::Standard::Downloads, home.path()},
    };
    const auto items = listDesktopItems(fakes.services());
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[1].name, QStringLiteral("문서"));
    EXPECT_EQ(items[2].name, QStringLiteral("다운로드"));
    EXPECT_EQ(items[1].path, items[2].path);
}
