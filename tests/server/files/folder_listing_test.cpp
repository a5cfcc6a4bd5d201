/*
 * Checks how a folder becomes a list of desktop items: which entries appear, in what order, where
 * the list is cut, how icons are tinted and which requests give nothing. The trees are real
 * temporary folders, while tags and icons are faked. The resulting order is compared with a Python
 * script that reads the same folder, and folderFirstOrder is also tested directly on pairs of
 * entries.
 */
#include "server/files/folder_listing.h"

#include "file_test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <unistd.h>

using namespace kest;
using namespace kest::test;

namespace {

// The order an independent reference gives: folders first, then lower-cased NFC names by
// code point, stable over the directory's own order, cut to 300.
QStringList pythonReference(const QString &dir)
{
    // In the key, "not is_dir" is False for folders, and False sorts before True. Not following
    // symlinks makes a link to a folder count as a file. Python compares strings by code point,
    // which is the order the listing has to match.
    const QString script = QStringLiteral(
        "import os, sys, unicodedata as u\n"
        "e = [x for x in os.scandir(sys.argv[1]) if not x.name.startswith('.')]\n"
        "e = sorted(e, key=lambda x: (not x.is_dir(follow_symlinks=False), u.normalize('NFC', x.name.lower())))\n"
        "sys.stdout.buffer.write('\\n'.join(x.name for x in e[:300]).encode('utf-8', 'surrogateescape'))\n");
    // If the script fails, its output is empty and the split gives a list with one empty string,
    // which matches no real listing. An empty folder would give that same list, so the reference
    // needs at least one visible entry.
    const QString out = QString::fromUtf8(run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, dir}));
    return out.split(QLatin1Char('\n'));
}

QStringList names(const QList<DesktopItem> &items)
{
    QStringList n;
    for (const DesktopItem &i : items)
        n.append(i.name);
    return n;
}

} // namespace

TEST(FolderListing, RealTreeOf300PlusHiddenMatchesReference)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QDir d(tmp.path());
    // With the eight names below this makes 308 visible entries, 150 folders and 158 files, so the
    // cut to 300 removes eight files. Those are the eight extra names, since r, z and the
    // non-ASCII letters all sort after the f of f1 to f150.
    for (int i = 1; i <= 150; ++i) {
        ASSERT_TRUE(d.mkdir(QStringLiteral("d%1").arg(i)));
        writeFile(d.filePath(QStringLiteral("f%1").arg(i)), "x");
    }
    // Case, composition and characters beyond U+FFFF against private-use ones.
    for (const QString &name : {QStringLiteral("readme"), QStringLiteral("README"), QStringLiteral("Zeta"),
                                QStringLiteral("\u00e9t\u00e9"), QStringLiteral("e\u0301clair"),
                                QStringLiteral("\U0001F600smile"), QStringLiteral("\uE000private"),
                                QStringLiteral("\ud55c\uae00")})
        writeFile(d.filePath(name), "x");
    // A dot sorts before the letter d, so a hidden folder that slipped through would come first
    // and push a folder into position 150, where a file is expected.
    ASSERT_TRUE(d.mkdir(QStringLiteral(".hidden-dir")));
    writeFile(d.filePath(QStringLiteral(".hid")), "x");

    FakeFileServices fakes;
    const auto items = listFolderEntries(tmp.path(), {root(QStringLiteral("/"))}, fakes.services());

    ASSERT_EQ(items.size(), 300);
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(items[i].kind, QStringLiteral("folder")) << i;
    for (int i = 150; i < 300; ++i)
        EXPECT_EQ(items[i].kind, QStringLiteral("file")) << i;
    EXPECT_EQ(names(items), pythonReference(tmp.path()));
    for (const DesktopItem &item : items) {
        EXPECT_FALSE(item.name.startsWith(QLatin1Char('.')));
        EXPECT_EQ(item.path, tmp.path() + QLatin1Char('/') + item.name);
        EXPECT_TRUE(item.icon.has_value());
        EXPECT_FALSE(item.size.has_value());
        EXPECT_FALSE(item.date.has_value());
    }
}

TEST(FolderListing, EqualNamesKeepDirectoryOrderAndSymlinksAreFiles)
{
    QTemporaryDir tmp;
    QDir d(tmp.path());
    writeFile(d.filePath(QStringLiteral("readme")), "a");
    // Both names are "readme" once lower-cased, so only the order in which the directory returns
    // them decides which comes first.
    writeFile(d.filePath(QStringLiteral("README")), "b");
    ASSERT_TRUE(d.mkdir(QStringLiteral("real")));
    // The relative target resolves inside the temporary folder. If the link were followed it would
    // count as a folder and "link" would come before "real"; as a file it comes after.
    ASSERT_EQ(::symlink("real", QFile::encodeName(d.filePath(QStringLiteral("link"))).constData()), 0);

    FakeFileServices fakes;
    const auto items = listFolderEntries(tmp.path(), {root(QStringLiteral("/"))}, fakes.services());
    EXPECT_EQ(names(items), pythonReference(tmp.path()));
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].name, QStringLiteral("real"));
    EXPECT_EQ(items[1].name, QStringLiteral("link"));
    EXPECT_EQ(items[1].kind, QStringLiteral("file"));
}

TEST(FolderListing, OrderComparesCodePoints)
{
    const ListedEntry astral{QStringLiteral("/x/\U0001F600"), false};
    const ListedEntry privateUse{QStringLiteral("/x/\uE000"), false};
    // In UTF-16 the surrogate pair (0xD83D) sorts before U+E000; by code point it is after.
    EXPECT_TRUE(folderFirstOrder(privateUse, astral));
    EXPECT_FALSE(folderFirstOrder(astral, privateUse));

    // The names are chosen against the alphabet, so only the folder rule can put zzz before aaa.
    const ListedEntry folder{QStringLiteral("/x/zzz"), true};
    const ListedEntry file{QStringLiteral("/x/aaa"), false};
    EXPECT_TRUE(folderFirstOrder(folder, file));
    EXPECT_FALSE(folderFirstOrder(file, folder));

    const ListedEntry lower{QStringLiteral("/x/readme"), false};
    const ListedEntry upper{QStringLiteral("/x/README"), false};
    // False in both directions means the two are equivalent. A stable sort needs this to keep
    // their directory order, and true both ways would break the strict ordering that standard
    // sorts require.
    EXPECT_FALSE(folderFirstOrder(lower, upper));
    EXPECT_FALSE(folderFirstOrder(upper, lower));
}

TEST(FolderListing, TintsOnlyFoldersByTheirTags)
{
    QTemporaryDir tmp;
    QDir d(tmp.path());
    ASSERT_TRUE(d.mkdir(QStringLiteral("blue")));
    writeFile(d.filePath(QStringLiteral("red.txt")), "x");

    FakeFileServices fakes;
    // The keys have to equal the paths the listing builds, or the fake finds no tags.
    fakes.tags->tags.insert(d.filePath(QStringLiteral("blue")), {QStringLiteral("Blue")});
    fakes.tags->tags.insert(d.filePath(QStringLiteral("red.txt")), {QStringLiteral("Red")});
    const auto items = listFolderEntries(tmp.path(), {root(QStringLiteral("/"))}, fakes.services());
    ASSERT_EQ(items.size(), 2);

    const QImage folderIcon = QImage::fromData(*items[0].icon);
    const QColor c = folderIcon.pixelColor(64, 64);
    // The blue tag is (0, 122, 255), so a tinted pixel has almost no red and more blue than green.
    EXPECT_LT(c.red(), 5);
    EXPECT_GT(c.blue(), c.green());
    const QImage fileIcon = QImage::fromData(*items[1].icon);
    EXPECT_EQ(fileIcon.pixelColor(64, 64), QColor(60, 60, 60));
}

TEST(FolderListing, RefusedMissingOrUnreadableFoldersGiveEmptyLists)
{
    QTemporaryDir tmp;
    writeFile(tmp.filePath(QStringLiteral("a.txt")), "x");
    FakeFileServices fakes;

    EXPECT_TRUE(listFolderEntries(tmp.path(), {}, fakes.services()).isEmpty());
    // The ".." takes back the temporary folder itself, so the path ends up outside its only root.
    EXPECT_TRUE(listFolderEntries(tmp.path() + QStringLiteral("/../x"), {root(tmp.path())}, fakes.services()).isEmpty());
    EXPECT_TRUE(listFolderEntries(tmp.filePath(QStringLiteral("missing")), {root(QStringLiteral("/"))}, fakes.services())
                    .isEmpty());
    // Here the root admits the path, but it names a regular file, which has no entries to list.
    EXPECT_TRUE(listFolderEntries(tmp.filePath(QStringLiteral("a.txt")), {root(QStringLiteral("/"))}, fakes.services())
                    .isEmpty());
    // The same folder with a matching root does list its one file, so the empty results above come
    // from the requests and not from the folder.
    EXPECT_EQ(listFolderEntries(tmp.path(), {root(tmp.path())}, fakes.services()).size(), 1);
}

TEST(FolderListing, ListsTheStandardisedPath)
{
    QTemporaryDir tmp;
    QDir d(tmp.path());
    ASSERT_TRUE(d.mkdir(QStringLiteral("sub")));
    writeFile(d.filePath(QStringLiteral("sub/inner.txt")), "x");
    FakeFileServices fakes;
    // The "." is dropped, the ".." takes back the first "sub" and the last slash goes, which
    // leaves /sub. Item paths are built on that form, not on the requested spelling.
    const auto items =
        listFolderEntries(tmp.path() + QStringLiteral("/sub/./../sub/"), {root(tmp.path())}, fakes.services());
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].path, tmp.path() + QStringLiteral("/sub/inner.txt"));
}
