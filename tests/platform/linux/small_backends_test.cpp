#include "platform/linux/icon_theme.h"
#include "platform/linux/themed_file_icons.h"
#include "platform/linux/xattr_file_tags.h"
#include "platform/linux/xdg_user_folders.h"

#include "platform_test_support.h"

#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace kest;
using kest::test::toolOutput;
using kest::test::writeText;

TEST(XattrFileTags, ReadsWhatSetfattrWrote)
{
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("Proj"));
    ASSERT_TRUE(QDir().mkpath(folder));
    XattrFileTags tags;
    EXPECT_EQ(tags.tagNames(folder), QStringList());

    toolOutput(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.xdg.tags"), QStringLiteral("-v"),
                                         QStringLiteral("Work, Blue,,파란색"), folder});
    EXPECT_EQ(tags.tagNames(folder), (QStringList{QStringLiteral("Work"), QStringLiteral("Blue"),
                                                  QStringLiteral("파란색")}));
    EXPECT_EQ(tags.tagNames(tmp.filePath(QStringLiteral("missing"))), std::nullopt);
}

TEST(ThemedFileIcons, NamesByKindFolderAndType)
{
    QTemporaryDir tmp;
    const QString docs = tmp.filePath(QStringLiteral("Documents"));
    ASSERT_TRUE(QDir().mkpath(docs));
    ASSERT_TRUE(QDir().mkpath(tmp.filePath(QStringLiteral("other"))));
    const ThemedFileIcons icons(std::make_shared<IconTheme>(QString(), QStringList{}, QStringList{}),
                                {{docs, QStringLiteral("folder-documents")}});
    EXPECT_EQ(icons.iconNames(QStringLiteral("/"), QStringLiteral("volume")).first(), QStringLiteral("drive-harddisk"));
    EXPECT_EQ(icons.iconNames(QStringLiteral("/media/u/d"), QStringLiteral("volume")).first(),
              QStringLiteral("drive-removable-media"));
    EXPECT_EQ(icons.iconNames(QStringLiteral("/srv/s"), QStringLiteral("network")).first(), QStringLiteral("folder-remote"));
    EXPECT_EQ(icons.iconNames(docs, QStringLiteral("folder")).first(), QStringLiteral("folder-documents"));
    EXPECT_EQ(icons.iconNames(tmp.filePath(QStringLiteral("other")), QStringLiteral("folder")),
              QStringList{QStringLiteral("folder")});
    EXPECT_EQ(icons.iconNames(QStringLiteral("/x/a.pdf"), QStringLiteral("file")),
              (QStringList{QStringLiteral("application-pdf"), QStringLiteral("x-office-document"),
                           QStringLiteral("application-x-generic")}));
}

TEST(ThemedFileIcons, InstalledThemeGivesEveryKindAnIcon)
{
    auto theme = std::make_shared<IconTheme>(QStringLiteral("Adwaita"), IconTheme::defaultBaseDirs(),
                                             IconTheme::defaultPixmapDirs());
    ThemedFileIcons icons(theme, {});
    QTemporaryDir tmp;
    for (const auto &[path, kind] : {std::pair{QStringLiteral("/"), QStringLiteral("volume")},
                                     std::pair{QStringLiteral("/media/x"), QStringLiteral("volume")},
                                     std::pair{QStringLiteral("/srv/x"), QStringLiteral("network")},
                                     std::pair{tmp.path(), QStringLiteral("folder")},
                                     std::pair{QStringLiteral("/x/a.pdf"), QStringLiteral("file")},
                                     std::pair{QStringLiteral("/x/a.unknown-kind"), QStringLiteral("file")}}) {
        const QImage icon = icons.iconFor(path, kind);
        EXPECT_FALSE(icon.isNull()) << qPrintable(path);
        EXPECT_GE(icon.width(), 48) << qPrintable(path);
    }
}

TEST(XdgUserFolders, SwitchedOffFoldersAreAbsent)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral(".config"))));
    writeText(home.filePath(QStringLiteral(".config/user-dirs.dirs")),
              "XDG_DESKTOP_DIR=\"$HOME/바탕화면\"\nXDG_DOCUMENTS_DIR=\"$HOME/문서\"\nXDG_MUSIC_DIR=\"$HOME/\"\n"
              "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n");

    XdgUserFolders folders;
    EXPECT_EQ(folders.desktop(), home.filePath(QStringLiteral("바탕화면")));
    EXPECT_EQ(folders.standard(UserFolders::Standard::Documents), home.filePath(QStringLiteral("문서")));
    EXPECT_EQ(folders.standard(UserFolders::Standard::Movies), home.filePath(QStringLiteral("Videos")));
    EXPECT_EQ(folders.standard(UserFolders::Standard::Music), std::nullopt);

    qputenv("HOME", oldHome);
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}
