#include "server/files/path_rule.h"

#include "file_test_support.h"

#include <QDir>

#include <string_view>

using namespace kest;
using kest::test::root;

TEST(PathRule, StandardisesDotSegmentsAndSlashes)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/a/b/../c", "/a/c"},
        {"/a/./b/", "/a/b"},
        {"//a///b", "/a/b"},
        {"/../etc", "/../etc"},       // nothing before the ".." to take back
        {"/a/../../etc", "/../etc"},
        {"/a/..", "/"},
        {"/", "/"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(standardizedPath(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(PathRule, Table)
{
    const QList<DesktopItem> sidebar{root(QStringLiteral("/")), root(QStringLiteral("/home/u/Documents"))};
    const QList<DesktopItem> data{root(QStringLiteral("/Volumes/Data"))};
    const QList<DesktopItem> dataWithSlash{root(QStringLiteral("/Volumes/Data/"))};
    const QList<DesktopItem> none;

    struct Case {
        const char *path;
        const QList<DesktopItem> &roots;
        bool allowed;
    };
    const Case cases[] = {
        {"/", none, false},                  // no sidebar yet: nothing at all
        {"/Users/x/a.txt", none, false},
        {"/Users/x/a.txt", sidebar, true},   // "/" is the first root
        {"/", sidebar, true},
        {"/Users/x/../../../etc/passwd", sidebar, false}, // still "/../" once standardised
        {"/../etc", sidebar, false},
        {"/Users/x/../y/a.txt", sidebar, true}, // resolves to /Users/y/a.txt
        {"/Volumes/Data", data, true},
        {"/Volumes/Data/x", data, true},
        {"/Volumes/Data/", data, true},
        {"/Volumes/DataX", data, false},
        {"/Volumes/DataX/y", data, false},
        {"/Volumes/Data/../DataX", data, false},
        {"/Volumes", data, false},
        {"/Volumes/Data/x", dataWithSlash, true},
        {"/Volumes/Data", dataWithSlash, false}, // a root written with its slash admits what lies below
    };
    for (const Case &c : cases)
        EXPECT_EQ(isAllowedPath(QString::fromUtf8(c.path), c.roots), c.allowed) << c.path;
}

TEST(PathRule, ComposedAndDecomposedSpellingsAreEqual)
{
    const QString composed = QStringLiteral("/Volumes/Caf\u00e9");    // é as one character
    const QString decomposed = QStringLiteral("/Volumes/Cafe\u0301"); // e + combining acute
    ASSERT_NE(composed, decomposed);

    EXPECT_TRUE(isAllowedPath(decomposed, {root(composed)}));
    EXPECT_TRUE(isAllowedPath(composed + QStringLiteral("/x"), {root(decomposed)}));
    // Hangul: 한 precomposed against its jamo.
    EXPECT_TRUE(isAllowedPath(QStringLiteral("/\u1112\u1161\u11ab/a"), {root(QStringLiteral("/\ud55c"))}));
    EXPECT_FALSE(isAllowedPath(QStringLiteral("/Volumes/Cafe"), {root(composed)}));
}

TEST(PathRule, AdmittedPathIsTheStandardisedOneAsSpelled)
{
    const QString decomposed = QStringLiteral("/data/Cafe\u0301/./a/../b.mp3");
    const auto admitted = allowedPath(decomposed, {root(QStringLiteral("/data/Caf\u00e9"))});
    ASSERT_TRUE(admitted);
    // The spelling on disk is kept: only the comparison treats the two as one.
    EXPECT_EQ(*admitted, QStringLiteral("/data/Cafe\u0301/b.mp3"));
}

// What a hostile tablet sent: a path that is not absolute, or that holds a NUL, names no
// file, whatever the roots; one left with a ".." after standardising climbs above "/".
TEST(PathRule, PathsThatNameNoFileAreRefused)
{
    using namespace std::string_view_literals;
    const QString cwd = QDir::currentPath();
    const QList<DesktopItem> roots{root(QStringLiteral("/")), root(cwd)};
    const std::u16string_view refused[] = {
        u""sv,
        u"\0/etc/shadow"sv,            // was taken against the working folder
        u"/etc/shadow\0.png"sv,        // the system would open /etc/shadow
        u"/home/u/a.txt\0/../../../etc/shadow"sv,
        u"/\0"sv,
        u"a.txt"sv,
        u"./a.txt"sv,
        u"../a.txt"sv,
        u"~/a.txt"sv,
        u"etc/passwd"sv,
        u"/.."sv,
        u"/a/../.."sv,
        u"//.."sv,
    };
    for (std::u16string_view path : refused) {
        const QString p = QString::fromUtf16(path.data(), qsizetype(path.size()));
        EXPECT_FALSE(allowedPath(p, roots)) << qPrintable(QString(p).replace(QChar(0), QStringLiteral("<NUL>")));
    }

    // The same files spelled absolute and whole are served, in their standard form.
    const std::pair<const char *, const char *> admitted[] = {
        {"/etc/shadow", "/etc/shadow"},
        {"/home/u/./a.txt", "/home/u/a.txt"},
        {"/home/u/x/../a.txt", "/home/u/a.txt"},
        {"/home/u/a.txt/", "/home/u/a.txt"},
        {"/a/..", "/"},
    };
    for (const auto &[in, out] : admitted)
        EXPECT_EQ(allowedPath(QString::fromUtf8(in), roots), QString::fromUtf8(out)) << in;
}
