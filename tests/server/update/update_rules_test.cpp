/*
 * Pins down the update rules that need neither network nor bus: which version texts are read, how
 * they compare, where the version file lies, what the notice says and when it is recorded. The
 * fakes answer within the call, so results are checked right after it with no waiting.
 */
#include "fakes/fake_notifier.h"
#include "fakes/fake_preferences.h"
#include "platform/preference_keys.h"
#include "server/update/update.h"

#include <gtest/gtest.h>

namespace kest {
namespace {

// Wraps the text in a minimal body, so newer("1.10", "1.9") reads {"mac":"1.10"}; a value comes
// back only when mac is the newer one.
std::optional<QString> newer(const char *mac, const char *current)
{
    return Update::newerVersion(QByteArray("{\"mac\":\"") + mac + "\"}", QString::fromLatin1(current));
}

TEST(UpdateVersions, DigitRunsCompareByValue)
{
    // With equal leading parts the longer version wins, so 1.2.0 is newer than 1.2; leading zeros
    // do not count, so 1.01 equals 1.1.
    struct Case {
        const char *mac, *current;
        bool newer;
    } cases[] = {
        {"1.10", "1.9", true},  {"1.9", "1.10", false}, {"1.9", "1.9", false},  {"1.2.0", "1.2", true},
        {"1.2", "1.2.0", false}, {"0.1", "0", true},    {"0", "0", false},      {"1.01", "1.1", false},
        {"2", "10", false},     {"10", "9.99", true},   {"1.0.10", "1.0.9", true},
        {"123456789012", "123456789011", true}, // longer than any 32-bit number
    };
    for (const Case &c : cases)
        EXPECT_EQ(newer(c.mac, c.current).has_value(), c.newer) << c.mac << " vs " << c.current;
    EXPECT_EQ(newer("1.10", "1.9"), QStringLiteral("1.10"));
}

TEST(UpdateVersions, OnlyShortTextsOfDigitsAndStopsAreRead)
{
    // All are compared with 0, so one that was read would show up as newer. "1.2.3.4.5.6.7" has 13
    // characters, one too many, and the last entry is a full-width digit, which is not ASCII.
    for (const char *bad : {"a1", "1 ", " 1", "", "1.2.3.4.5.6.7", "1\n", "1,2", "v2", "2-beta", "１"})
        EXPECT_FALSE(newer(bad, "0")) << bad;
    EXPECT_TRUE(newer("1.2.3.4.5.67", "0")) << "12 characters is the limit";

    // Only mac matters: the higher ios version and the odd type of notes change nothing.
    EXPECT_EQ(Update::newerVersion(R"({"mac":"2.0","ios":"9.0","notes":[1]})", QStringLiteral("1.0")),
              QStringLiteral("2.0"));
    // The version must be a text under mac in a JSON object; any other shape gives no version and
    // no error.
    for (const char *body : {R"({"mac":2})", R"({"ios":"2.0"})", R"(["2.0"])", R"("2.0")", "not json", ""})
        EXPECT_FALSE(Update::newerVersion(body, QStringLiteral("1.0"))) << body;
}

TEST(UpdateVersions, TheCheckLivesBesideTheSupportPage)
{
    EXPECT_EQ(Update::versionFile(QUrl(QStringLiteral("http://127.0.0.1:8765/kestovar-support/"))),
              QUrl(QStringLiteral("http://127.0.0.1:8765/kestovar-support/version.json")));
    EXPECT_TRUE(Update::versionFile(QUrl()).isEmpty()) << "no support host, no check";
    EXPECT_FALSE(Update::currentVersion().isEmpty());
}

TEST(UpdateNotice, CarriesTheExactTexts)
{
    const Notice n = Update::notice(QStringLiteral("1.10"));
    EXPECT_EQ(n.identifier, QStringLiteral("update"));
    EXPECT_EQ(n.title, QStringLiteral("Kestovar Helper 새 버전 1.10"));
    EXPECT_EQ(n.body, QStringLiteral("트레이의 Kestovar 아이콘 → 새 버전 받기를 눌러 주세요."));
    EXPECT_FALSE(n.sound);
}

TEST(UpdateNotice, IsRecordedOnlyOnceDeliveredAndNotRepeated)
{
    FakePreferences preferences;
    FakeNotifier notifier;
    const auto notified = [&] { return preferences.text(QLatin1String(prefkey::updateNotified)); };

    // Three attempts at one version: refused, posted but not delivered, then delivered. Only the
    // last may write the record, as a record stops further notices of that version.
    notifier.authorised = false;
    Update::announce(QStringLiteral("1.10"), notifier, preferences);
    EXPECT_TRUE(notifier.posted.isEmpty());
    EXPECT_FALSE(notified());

    notifier.authorised = true;
    notifier.delivers = false;
    Update::announce(QStringLiteral("1.10"), notifier, preferences);
    // The fake counts a post even when it does not deliver it, which is why the delivered attempt
    // below makes two.
    EXPECT_EQ(notifier.posted.size(), 1);
    EXPECT_FALSE(notified()) << "a notice the service did not take is tried again next time";

    notifier.delivers = true;
    Update::announce(QStringLiteral("1.10"), notifier, preferences);
    EXPECT_EQ(notifier.posted.size(), 2);
    EXPECT_EQ(notified(), QStringLiteral("1.10"));

    // Taken after the earlier attempts, so the check below sees only whether this announcement
    // asks again.
    const int asked = notifier.authorizationRequests;
    Update::announce(QStringLiteral("1.10"), notifier, preferences);
    EXPECT_EQ(notifier.authorizationRequests, asked) << "announced already: nobody is asked";
    EXPECT_EQ(notifier.posted.size(), 2);

    // The record silences one version, not the notices as a whole: 1.11 differs from the recorded
    // 1.10 and is posted.
    Update::announce(QStringLiteral("1.11"), notifier, preferences);
    EXPECT_EQ(notifier.posted.size(), 3);
    EXPECT_EQ(notified(), QStringLiteral("1.11"));
}

} // namespace
} // namespace kest
