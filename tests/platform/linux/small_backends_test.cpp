/*
 * Tries three small desktop backends against real files, tools and environment variables. Tags are
 * written with setfattr and read back, and icons are checked first as lists of names and then as
 * pictures from an installed theme. The user folder tests work in a private home, so the
 * environment has to be redirected before an XdgUserFolders is asked anything and put back
 * afterwards.
 */
#include "platform/linux/icon_theme.h"
#include "platform/linux/themed_file_icons.h"
#include "platform/linux/xattr_file_tags.h"
#include "platform/linux/xdg_user_folders.h"

#include "platform_test_support.h"

#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

using namespace kest;
using kest::test::toolOutput;
using kest::test::writeText;

TEST(XattrFileTags, ReadsWhatSetfattrWrote)
{
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("Proj"));
    ASSERT_TRUE(QDir().mkpath(folder));
    XattrFileTags tags;
    // A folder that exists but has no tags gives an empty list; the missing path at the end gives
    // nullopt, so callers can tell the two apart.
    EXPECT_EQ(tags.tagNames(folder), QStringList());

    toolOutput(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.xdg.tags"), QStringLiteral("-v"),
                                         QStringLiteral("Work, Blue,,파란색"), folder});
    // Commas separate the tags, the space before "Blue" is trimmed and the empty piece between the
    // two commas is dropped, which leaves three of the four pieces.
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
    // The theme has no name and no directories, so this test concerns only the names chosen. The
    // map ties one particular folder to its own icon name.
    const ThemedFileIcons icons(std::make_shared<IconTheme>(QString(), QStringList{}, QStringList{}),
                                {{docs, QStringLiteral("folder-documents")}});
    EXPECT_EQ(icons.iconNames(QStringLiteral("/"), QStringLiteral("volume")).first(), QStringLiteral("drive-harddisk"));
    // Both paths are of kind "volume"; the path alone makes the root a hard disk and the one under
    // /media a removable drive.
    EXPECT_EQ(icons.iconNames(QStringLiteral("/media/u/d"), QStringLiteral("volume")).first(),
              QStringLiteral("drive-removable-media"));
    EXPECT_EQ(icons.iconNames(QStringLiteral("/srv/s"), QStringLiteral("network")).first(), QStringLiteral("folder-remote"));
    EXPECT_EQ(icons.iconNames(docs, QStringLiteral("folder")).first(), QStringLiteral("folder-documents"));
    // The whole list is compared here: a folder that is not in the map gets the plain name and
    // nothing else.
    EXPECT_EQ(icons.iconNames(tmp.filePath(QStringLiteral("other")), QStringLiteral("folder")),
              QStringList{QStringLiteral("folder")});
    // Names run from the most specific to the most general, so a theme without a PDF icon can
    // still offer one for documents.
    EXPECT_EQ(icons.iconNames(QStringLiteral("/x/a.pdf"), QStringLiteral("file")),
              (QStringList{QStringLiteral("application-pdf"), QStringLiteral("x-office-document"),
                           QStringLiteral("application-x-generic")}));
}

TEST(ThemedFileIcons, InstalledThemeGivesEveryKindAnIcon)
{
    // This one reads the installed Adwaita theme, so the result depends on the machine having it.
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

// A private home whose config folder holds user-dirs.dirs.
class XdgUserFoldersTest : public ::testing::Test {
protected:
    // Both variables are needed: "$HOME" inside user-dirs.dirs must lead into the temporary
    // folder, and the file itself is looked for under XDG_CONFIG_HOME.
    void SetUp() override
    {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
        ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral(".config"))));
    }
    void TearDown() override
    {
        qputenv("HOME", oldHome);
        // A null value means the variable was not set at all, so it is removed again rather than
        // left behind as an empty one.
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    }
    QString dirsFile() const { return home.filePath(QStringLiteral(".config/user-dirs.dirs")); }

    QTemporaryDir home;
    // Members are initialised before SetUp() runs, so these two still catch the values from
    // outside the test.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
};

TEST_F(XdgUserFoldersTest, SwitchedOffFoldersAreAbsent)
{
    // The music folder is "$HOME/", the home itself, which is how a folder is marked as switched
    // off; it must come back as nullopt and not as the home.
    writeText(dirsFile(), "XDG_DESKTOP_DIR=\"$HOME/바탕화면\"\nXDG_DOCUMENTS_DIR=\"$HOME/문서\"\nXDG_MUSIC_DIR=\"$HOME/\"\n"
                          "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n");

    XdgUserFolders folders;
    EXPECT_EQ(folders.desktop(), home.filePath(QStringLiteral("바탕화면")));
    EXPECT_EQ(folders.standard(UserFolders::Standard::Documents), home.filePath(QStringLiteral("문서")));
    EXPECT_EQ(folders.standard(UserFolders::Standard::Movies), home.filePath(QStringLiteral("Videos")));
    EXPECT_EQ(folders.standard(UserFolders::Standard::Music), std::nullopt);
}

// The folders are kept while user-dirs.dirs stays the same file; a new one (written beside and
// renamed over, as the desktop's tools do) is read at the next call.
TEST_F(XdgUserFoldersTest, KeptUntilTheFileIsReplaced)
{
    writeText(dirsFile(), "XDG_DOWNLOAD_DIR=\"$HOME/받은 파일\"\n");
    XdgUserFolders folders;
    EXPECT_EQ(folders.standard(UserFolders::Standard::Downloads), home.filePath(QStringLiteral("받은 파일")));

    // Same size and modification time: taken for the file already read.
    struct stat before;
    ASSERT_EQ(::stat(QFile::encodeName(dirsFile()).constData(), &before), 0);
    // The two words only change places, so the length in UTF-8 stays the same: 6 + 1 + 6 bytes
    // either way. With the old times put back below, size and modification time give no hint of
    // the change.
    writeText(dirsFile(), "XDG_DOWNLOAD_DIR=\"$HOME/파일 받은\"\n");
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dirsFile()).constData(), times, 0), 0);
    EXPECT_EQ(folders.standard(UserFolders::Standard::Downloads), home.filePath(QStringLiteral("받은 파일")));

    const QString beside = dirsFile() + QStringLiteral(".new");
    writeText(beside, "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"$HOME/\"\n");
    ASSERT_EQ(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(dirsFile()).constData()), 0);
    EXPECT_EQ(folders.standard(UserFolders::Standard::Downloads), home.filePath(QStringLiteral("Downloads")));
    EXPECT_EQ(folders.desktop(), std::nullopt);

    // With no file at all the desktop falls back to "Desktop" in the home, although the file read
    // last had switched it off.
    ASSERT_TRUE(QFile::remove(dirsFile()));
    EXPECT_EQ(folders.desktop(), home.filePath(QStringLiteral("Desktop")));
}
