/*
 * Checks how IconTheme picks an icon file, using real theme folders built in a temporary
 * directory. One helper writes files and another composes the index.theme text that describes a
 * theme's folders. Each test lays out its tree first, then constructs the theme and compares its
 * inheritance chain and lookups for size 224 with exact paths. An empty path stands for no match.
 */
#include "platform/linux/icon_theme.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kest;

namespace {

// A failed open ends only this helper: ASSERT_TRUE returns from the function it is in, so the
// calling test runs on with the failure recorded.
void write(const QString &path, const QByteArray &content = "x")
{
    // QFile does not create missing parent folders, so they have to exist before the open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray index(const QString &inherits, const QList<QByteArray> &dirs)
{
    QByteArray text = "[Icon Theme]\nName=T\n";
    if (!inherits.isEmpty())
        text += "Inherits=" + inherits.toUtf8() + "\n";
    QByteArrayList names;
    // Each entry must start with its bracketed header. In "[48x48/apps]" the closing bracket is at
    // index 11, so mid(1, 10) yields "48x48/apps".
    for (const QByteArray &dir : dirs)
        names << dir.left(dir.indexOf('\n')).mid(1, dir.indexOf(']') - 1);
    text += "Directories=" + names.join(',') + "\n\n";
    for (const QByteArray &dir : dirs)
        text += dir + "\n";
    return text;
}

const QByteArray fixed48 = "[48x48/apps]\nSize=48\nType=Fixed\n";
const QByteArray fixed256 = "[256x256/apps]\nSize=256\nType=Fixed\n";
const QByteArray fixed128 = "[128x128/apps]\nSize=128\nType=Fixed\n";
const QByteArray scalable = "[scalable/apps]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n";
const QByteArray doubled = "[48x48@2/apps]\nSize=48\nScale=2\nType=Fixed\n";

} // namespace

TEST(IconTheme, FindsTheBestFileAlongTheThemeChain)
{
    QTemporaryDir root;
    const QString user = root.filePath("user/icons"), system = root.filePath("system/icons"),
                  pixmaps = root.filePath("pixmaps");
    write(system + "/Test/index.theme", index("Parent", {fixed48, fixed256, scalable, doubled}));
    // Test and Parent inherit each other, yet the expected chain names each once and ends with
    // hicolor, which neither lists.
    write(system + "/Parent/index.theme", index("Test", {fixed48})); // a cycle must not hang
    write(system + "/hicolor/index.theme", index({}, {fixed48, fixed128}));

    write(system + "/Test/48x48/apps/near.png");
    write(system + "/Test/256x256/apps/near.png");
    write(system + "/Test/256x256/apps/vector.png");
    write(system + "/Test/scalable/apps/vector.svg");
    write(system + "/Test/48x48@2/apps/scaled.png");
    // Parent's 48 is 176 away from 224 and hicolor's 128 only 96, so choosing by size alone would
    // pick the wrong file.
    write(system + "/Parent/48x48/apps/inherited.png");
    write(system + "/hicolor/128x128/apps/inherited.png");
    write(system + "/hicolor/128x128/apps/last.png");
    write(user + "/hicolor/128x128/apps/user.xpm");  // a user base folder joins the same theme
    write(pixmaps + "/flat.png");

    const IconTheme theme("Test", {user, system}, {pixmaps});
    EXPECT_EQ(theme.chain(), (QStringList{"Test", "Parent", "hicolor"}));

    const struct {
        QStringList names;
        QString file;
    } cases[] = {
        {{"near"}, system + "/Test/256x256/apps/near.png"},     // 256 is nearer to 224 than 48
        {{"vector"}, system + "/Test/scalable/apps/vector.svg"}, // a scalable folder serves 224 exactly
        {{"scaled"}, ""},                                         // only for double-density screens
        {{"inherited"}, system + "/Parent/48x48/apps/inherited.png"}, // nearer theme beats nearer size
        {{"last"}, system + "/hicolor/128x128/apps/last.png"},
        {{"user"}, user + "/hicolor/128x128/apps/user.xpm"},
        {{"flat"}, pixmaps + "/flat.png"},
        {{"missing", "near"}, system + "/Test/256x256/apps/near.png"}, // later names are fallbacks
        {{system + "/Test/48x48/apps/near.png"}, system + "/Test/48x48/apps/near.png"},
        {{"../Test/48x48/apps/near"}, ""},
        {{"missing"}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(theme.lookup(c.names, 224), c.file) << c.names.join(',').toStdString();
}

TEST(IconTheme, UnknownThemeStillSearchesHicolor)
{
    QTemporaryDir root;
    write(root.filePath("icons/hicolor/index.theme"), index({}, {fixed48}));
    write(root.filePath("icons/hicolor/48x48/apps/a.png"));
    const IconTheme theme("Nowhere", {root.filePath("icons")}, {});
    EXPECT_EQ(theme.chain(), QStringList{"hicolor"});
    // The 48 folder is the only candidate, so a Fixed size far from 224 must still be returned.
    EXPECT_EQ(theme.lookup({"a"}, 224), root.filePath("icons/hicolor/48x48/apps/a.png"));
}
