#include "app/helper_process.h"
#include "support/wait.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

// The built helper over a preferences file the user wrote by hand.

namespace kest {
namespace {

using namespace std::chrono_literals;
using namespace test;

mode_t modeOf(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

// The README has the user put the pairing code into helper.conf by hand: under the usual
// umask that file is 0644, and a linked helper may never write to it. Start-up makes it,
// and its folder, private.
TEST(PrivatePreferences, AHandWrittenFileWithACodeIsPrivateAfterStartUp)
{
    Helpers helpers;
    helpers.writePreferences("[General]\npairingCode=ABCD-EFGH\n");
    const QString file = helpers.preferencesPath();
    const QString folder = QFileInfo(file).absolutePath();
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);

    QProcess &helper = helpers.start();
    ASSERT_TRUE(helpers.waitUntilRunning(helper)) << "started";
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
    helper.terminate();
    EXPECT_TRUE(Helpers::finishes(helper, 10s));
}

} // namespace
} // namespace kest
