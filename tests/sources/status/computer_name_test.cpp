#include "fakes/fake_interface_table.h"
#include "sources/status/fixture_tree.h"
#include "sources/status/sampler.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdio>

using namespace kest;

namespace {

SamplerSetup hostAt(const QString &root)
{
    SamplerSetup s;
    s.roots.proc = root + QStringLiteral("/proc");
    s.roots.sys = root + QStringLiteral("/sys");
    s.roots.etc = root + QStringLiteral("/etc");
    s.interfaces = std::make_shared<FakeInterfaceTable>();
    s.clock = [] { return Date{0}; };
    s.physicalMemory = [] { return 1.0; };
    return s;
}

// As the system changes the name: a new file written beside the old one, then renamed over it.
void replaceByRename(const QString &path, const QByteArray &content)
{
    const QString next = path + QStringLiteral(".next");
    QFile f(next);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    ASSERT_EQ(std::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()), 0);
}

} // namespace

// The name is kept between samples and read again only when the file changed, however it
// changed, at the next sample after the change.
TEST(ComputerName, FollowsEveryChangeOfMachineInfoAtTheNextSample)
{
    test::FixtureCopy host("host");
    const QString file = host.path() + QStringLiteral("/etc/machine-info");
    Sampler sampler(hostAt(host.path()));
    EXPECT_EQ(sampler.sample().name, QStringLiteral("작업실 \"컴퓨터\""));

    replaceByRename(file, "PRETTY_HOSTNAME=Studio\n");
    EXPECT_EQ(sampler.sample().name, QStringLiteral("Studio"));
    EXPECT_EQ(sampler.sample().name, QStringLiteral("Studio"));

    // Written in place: taken once the writer has closed the file, not halfway.
    QFile inPlace(file);
    ASSERT_TRUE(inPlace.open(QIODevice::WriteOnly | QIODevice::Truncate));
    inPlace.write("PRETTY_HOSTNAME=Half");
    inPlace.flush();
    EXPECT_EQ(sampler.sample().name, QStringLiteral("Studio"));
    inPlace.write("way\n");
    inPlace.close();
    EXPECT_EQ(sampler.sample().name, QStringLiteral("Halfway"));

    // Gone: the host name; back again: its name.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_EQ(sampler.sample().name, QStringLiteral("kestbox"));
    replaceByRename(file, "PRETTY_HOSTNAME='Back again'\n");
    EXPECT_EQ(sampler.sample().name, QStringLiteral("Back again"));
}

// Where the folder cannot be watched (here: it does not exist yet), the file is read at every
// sample, so a name that appears later is still found.
TEST(ComputerName, WithoutAFolderToWatchReadsEverySample)
{
    test::FixtureCopy host("host");
    QDir(host.path() + QStringLiteral("/etc")).removeRecursively();
    Sampler sampler(hostAt(host.path()));
    EXPECT_EQ(sampler.sample().name, QStringLiteral("kestbox"));

    host.write(QStringLiteral("etc/machine-info"), "PRETTY_HOSTNAME=Late\n");
    EXPECT_EQ(sampler.sample().name, QStringLiteral("Late"));
    // From then on the folder is watched.
    replaceByRename(host.path() + QStringLiteral("/etc/machine-info"), "PRETTY_HOSTNAME=Later\n");
    EXPECT_EQ(sampler.sample().name, QStringLiteral("Later"));
}
