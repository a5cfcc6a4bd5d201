// Files and folders the user may not read, in listings, previews and range reads. Root
// reads everything, so as root (as on CI) the checks run again in a copy of this test
// binary whose privileges setpriv drops to nobody's.
#include "file_test_support.h"
#include "server/files/folder_listing.h"
#include "server/files/preview_builder.h"
#include "server/files/range_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace kest;
using namespace kest::test;

namespace {

// Set in the copy that runs without privileges: the fixture folder to check.
constexpr char fixtureVariable[] = "KEST_UNREADABLE_FIXTURE";
const QString nobody = QStringLiteral("65534");

void setMode(const QString &path, QFile::Permissions permissions)
{
    ASSERT_TRUE(QFile::setPermissions(path, permissions)) << qPrintable(path);
}

constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions everyone = ownerOnly | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                        | QFile::ExeOther;

// Readable notes and a readable tune beside a secret text, a song and a folder that only
// their owner may read. Owned by root, "only the owner" keeps nobody out; owned by anyone
// else, no permission at all does.
void makeFixture(const QString &dir, bool asRoot)
{
    const QFile::Permissions closed = asRoot ? QFile::Permissions(ownerOnly) : QFile::Permissions();
    writeFile(dir + QStringLiteral("/notes.txt"), "notes");
    writeFile(dir + QStringLiteral("/tune.mp3"), QByteArray(5000, 't'));
    writeFile(dir + QStringLiteral("/secret.txt"), "secret");
    writeFile(dir + QStringLiteral("/song.mp3"), QByteArray(5000, 's'));
    ASSERT_TRUE(QDir(dir).mkpath(QStringLiteral("locked/inside")));
    for (const char *name : {"notes.txt", "tune.mp3"})
        setMode(dir + u'/' + QLatin1String(name), everyone);
    for (const char *name : {"secret.txt", "song.mp3", "locked"})
        setMode(dir + u'/' + QLatin1String(name), closed);
    setMode(dir, everyone);
}

void checkUnreadable(const QString &dir)
{
    ASSERT_FALSE(QFile(dir + QStringLiteral("/secret.txt")).open(QIODevice::ReadOnly)) << "the fixture is readable";
    FakeFileServices fakes;
    const FileServices services = fakes.services();
    const QList<DesktopItem> roots{root(QStringLiteral("/"))};

    // Unreadable entries are still listed; a folder that cannot be read lists nothing.
    QStringList listed;
    for (const DesktopItem &item : listFolderEntries(dir, roots, services))
        listed << item.name + u':' + item.kind;
    EXPECT_EQ(listed, (QStringList{"locked:folder", "notes.txt:file", "secret.txt:file", "song.mp3:file",
                                   "tune.mp3:file"}));
    EXPECT_TRUE(listFolderEntries(dir + QStringLiteral("/locked"), roots, services).isEmpty());

    // A file that cannot be read has no bytes to show; a song still streams as far as its
    // facts go, and its reads give nothing.
    const PreviewData secret = makePreview(dir + QStringLiteral("/secret.txt"), roots, services);
    EXPECT_FALSE(secret.file);
    EXPECT_EQ(secret.note, QStringLiteral("이 파일은 미리보기를 만들 수 없어요"));
    EXPECT_EQ(makePreview(dir + QStringLiteral("/notes.txt"), roots, services).file, QByteArray("notes"));
    const PreviewData song = makePreview(dir + QStringLiteral("/song.mp3"), roots, services);
    EXPECT_EQ(song.audioType, QStringLiteral("public.mp3"));
    EXPECT_FALSE(song.file);
    const PreviewData folder = makePreview(dir + QStringLiteral("/locked"), roots, services);
    EXPECT_FALSE(folder.file);

    EXPECT_FALSE(readFileRange(dir + QStringLiteral("/song.mp3"), 0, 10, roots, services));
    EXPECT_EQ(readFileRange(dir + QStringLiteral("/tune.mp3"), 0, 10, roots, services), QByteArray(10, 't'));
}

TEST(UnreadableEntries, ListedAsTheyAreButNeverRead)
{
    if (qEnvironmentVariableIsSet(fixtureVariable)) {
        checkUnreadable(qEnvironmentVariable(fixtureVariable)); // the copy without privileges
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const bool asRoot = ::geteuid() == 0;
    makeFixture(dir.path(), asRoot);
    if (!asRoot) {
        checkUnreadable(dir.path());
        setMode(dir.filePath(QStringLiteral("locked")), ownerOnly); // so that it can be removed
        return;
    }

    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        GTEST_SKIP() << "running as root without setpriv (util-linux): unreadable files cannot be tested here";
    const QStringList asNobody{QStringLiteral("--reuid=") + nobody, QStringLiteral("--regid=") + nobody,
                               QStringLiteral("--clear-groups")};
    const QString self = QCoreApplication::applicationFilePath();
    if (QProcess::execute(setpriv, asNobody + QStringList{QStringLiteral("test"), QStringLiteral("-x"), self}) != 0)
        GTEST_SKIP() << "nobody may not run this test binary here (" << qPrintable(self)
                     << "), so unreadable files cannot be tested";

    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(fixtureVariable), dir.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(setpriv, asNobody + QStringList{self, QStringLiteral("--gtest_filter=UnreadableEntries.*")});
    ASSERT_TRUE(copy.waitForFinished(60000));
    const QByteArray output = copy.readAll();
    EXPECT_EQ(copy.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

} // namespace
