/*
 * Checks the fetching half of the update: UpdateChecker asks a real HTTP server for the version
 * file and calls back, and UpdateLoop repeats that on a period. Answers are asynchronous, so
 * checkOnce() waits for the callback and hands back its value.
 */
#include "server/update/local_services.h"
#include "server/update/update.h"
#include "server/update/update_checker.h"
#include "server/update/update_loop.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace kest {
namespace {

using namespace std::chrono_literals;

// What one check finds; a check that never answers fails the test.
std::optional<QString> checkOnce(const QUrl &versionFile, const QString &current)
{
    UpdateChecker checker(versionFile, current);
    // Kept apart from found, because a check that finds nothing newer also leaves found empty.
    bool answered = false;
    std::optional<QString> found;
    checker.check([&](std::optional<QString> v) {
        answered = true;
        found = v;
    });
    if (!test::waitUntil([&] { return answered; }, 30s))
        ADD_FAILURE() << "no answer from " << versionFile.toString().toStdString();
    return found;
}

TEST(UpdateCheck, ReadsTheVersionFileBesideTheSupportPage)
{
    test::SupportSite site;
    ASSERT_NE(site.port(), 0);
    const QUrl file = Update::versionFile(site.page());
    // 10 is more than 9 as a number, though "1.10" sorts before "1.9" as text.
    EXPECT_EQ(checkOnce(file, QStringLiteral("1.9")), QString(QStringLiteral("1.10")));
    EXPECT_EQ(checkOnce(file, QStringLiteral("1.10")), std::nullopt);
    // 1.2 is newer than 1.0, but here it is a JSON number and not a text, so it is not read.
    site.setBody(R"({"mac":1.2})");
    EXPECT_EQ(checkOnce(file, QStringLiteral("1.0")), std::nullopt);
    // Against a current version of 0 nearly any version read would be newer, so an empty result
    // means that none was read.
    EXPECT_EQ(checkOnce(site.page().resolved(QUrl(QStringLiteral("missing.json"))), QStringLiteral("0")),
              std::nullopt)
        << "404";
    EXPECT_EQ(checkOnce(QUrl(), QStringLiteral("0")), std::nullopt) << "the check is off";
}

TEST(UpdateCheck, OnlyStatus200Counts)
{
    test::LocalServer server({QStringLiteral(KEST_TEST_DATA "/status_server.py")});
    ASSERT_NE(server.port(), 0);
    EXPECT_EQ(checkOnce(server.url(QStringLiteral("200/version.json")), QStringLiteral("1.0")),
              QString(QStringLiteral("9.9")));
    // 201 and 203 are successes in HTTP too, yet they count no more than an error does.
    for (const char *status : {"201", "203", "304", "404", "500"})
        EXPECT_EQ(checkOnce(server.url(QLatin1String(status) + QStringLiteral("/version.json")), QStringLiteral("1.0")),
                  std::nullopt)
            << status;
}

TEST(UpdateLoop, ChecksOnceAtOnceThenEveryPeriod)
{
    test::SupportSite site;
    ASSERT_NE(site.port(), 0);
    UpdateChecker checker(Update::versionFile(site.page()), QStringLiteral("1.9"));
    UpdateLoop loop(checker, 400ms);
    QStringList found;
    QObject::connect(&loop, &UpdateLoop::found, [&](const QString &v) { found.append(v); });
    loop.start();
    EXPECT_TRUE(found.isEmpty()) << "the first check waits for the main thread to be free";
    ASSERT_TRUE(test::waitUntil([&] { return found.size() == 1; }));
    EXPECT_EQ(found.front(), QStringLiteral("1.10"));
    // The checker still compares with 1.9, so a later tick reports 1.11 without a restart of the
    // loop.
    site.setBody(R"({"mac":"1.11"})");
    ASSERT_TRUE(test::waitUntil([&] { return found.size() == 2; }));
    EXPECT_EQ(found.back(), QStringLiteral("1.11"));
    site.setBody(R"({"mac":"1.0"})");
    // Three periods of 400 ms, time enough for checks that read 1.0 and compare it with 1.9.
    test::spin(1200ms);
    EXPECT_EQ(found.size(), 2) << "checks that find nothing newer report nothing";
}

} // namespace
} // namespace kest
