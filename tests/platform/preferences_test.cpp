/*
 * Covers the conversions from QVariant, then the behaviour shared by the settings file and the
 * in-memory fake, then what only the file has: its path, its permissions and its text. The shared
 * tests run once per store and reach it through reopen(), which builds a new object over the same
 * storage, so a value read after a reopen has to have been stored outside the object that wrote
 * it.
 */
#include "fakes/fake_preferences.h"
#include "platform/linux/ini_preferences.h"
#include "platform/preference_keys.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sys/stat.h>

namespace kest {
namespace {

TEST(PreferenceConversions, IntegersAcceptNumbersAndDecimalText)
{
    // A double passes only when it is whole, so 3.0 gives 3 and 3.5 nothing, and text must be a
    // decimal integer from end to end. 1e300 and the largest quint64 do not fit in qint64 and are
    // refused rather than clipped. Booleans and byte arrays are refused even though QVariant
    // itself could turn them into numbers.
    const std::pair<QVariant, std::optional<qint64>> cases[] = {
        {QVariant(42), 42},
        {QVariant(qint64(1) << 40), qint64(1) << 40},
        {QVariant(QStringLiteral("17")), 17},
        {QVariant(QStringLiteral("-3")), -3},
        {QVariant(3.0), 3},
        {QVariant(3.5), std::nullopt},
        {QVariant(QStringLiteral("3.5")), std::nullopt},
        {QVariant(QStringLiteral("12abc")), std::nullopt},
        {QVariant(QStringLiteral("")), std::nullopt},
        {QVariant(std::nan("")), std::nullopt},
        {QVariant(1e300), std::nullopt},
        {QVariant(std::numeric_limits<quint64>::max()), std::nullopt},
        {QVariant(true), std::nullopt},
        {QVariant(QByteArray("5")), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(preferenceInteger(value), expected) << value.toString().toStdString();
}

TEST(PreferenceConversions, FlagsAcceptBooleansAndTheirText)
{
    EXPECT_EQ(preferenceBoolean(QVariant(true)), true);
    EXPECT_EQ(preferenceBoolean(QVariant(QStringLiteral("false"))), false);
    EXPECT_EQ(preferenceBoolean(QVariant(QStringLiteral("true"))), true);
    EXPECT_EQ(preferenceBoolean(QVariant(QStringLiteral("yes"))), std::nullopt);
    // The number 1 is not a flag, just as true is not an integer above: the two conversions do not
    // overlap.
    EXPECT_EQ(preferenceBoolean(QVariant(1)), std::nullopt);
    EXPECT_EQ(preferenceBoolean(QVariant()), std::nullopt);
}

// The same behaviour is asked of the settings file and of the fake; `reopen`
// gives a fresh view on what was stored, as after a restart.
struct Store {
    const char *name;
    std::function<std::unique_ptr<Preferences>(
        const QString &root, const std::shared_ptr<FakePreferences::Domains> &memory)>
        open;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Store's namespace.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Store &store, std::ostream *out)
{
    *out << store.name;
}

// GoogleTest makes a new fixture for each test, so root and memory start empty and are shared only
// by the reopen() calls within one test.
class PreferencesContract : public ::testing::TestWithParam<Store> {
protected:
    std::unique_ptr<Preferences> reopen() { return GetParam().open(root.path(), memory); }

    QTemporaryDir root;
    std::shared_ptr<FakePreferences::Domains> memory = std::make_shared<FakePreferences::Domains>();
};

QVariantMap usageLog()
{
    return {
        {QStringLiteral("org.gnome.Nautilus"),
         QVariantMap{{QStringLiteral("2024-03-30"), 3}, {QStringLiteral("2024-03-31"), 1}}},
        {QStringLiteral("firefox-esr"), QVariantMap{{QStringLiteral("2024-03-31"), qint64(7)}}},
    };
}

TEST_P(PreferencesContract, EveryKindOfValueSurvivesAReopen)
{
    const QByteArray outages = R"([{"start":733000000.5,"end":733000020}])";
    const QDateTime measured(QDate(2024, 3, 31), QTime(12, 30, 15), Qt::UTC);
    {
        // The block ends the writer's life before the reads begin, as a restart of the program
        // would.
        auto preferences = reopen();
        preferences->setValue(prefkey::nasUser, QStringLiteral("관리자"));
        preferences->setValue(prefkey::setupDone, true);
        preferences->setValue(prefkey::setupStarted, false);
        preferences->setValue(QStringLiteral("count"), 5);
        preferences->setValue(QStringLiteral("large"), qint64(1) << 42);
        preferences->setValue(prefkey::outages, outages);
        // The length is given because the first byte is zero, where a plain C string would end.
        // The newline, "=" and "@" have a meaning of their own in the settings file and must still
        // come back unchanged.
        preferences->setValue(QStringLiteral("binary"), QByteArray("\x00\xff\n=@", 5));
        preferences->setValue(prefkey::usage, usageLog());
        preferences->setValue(QStringLiteral("empty"), QVariantMap());
        preferences->setValue(prefkey::nasShareSizesAt, measured);
        // This text looks just like the mark the settings file puts on bytes. It has to return as
        // text, and asking for it as bytes must give nothing.
        preferences->setValue(prefkey::nasHost, QStringLiteral("@ByteArray(not bytes)"));
    }
    auto preferences = reopen();
    EXPECT_EQ(preferences->text(prefkey::nasUser), QStringLiteral("관리자"));
    EXPECT_EQ(preferences->boolean(prefkey::setupDone), true);
    EXPECT_EQ(preferences->boolean(prefkey::setupStarted), false);
    EXPECT_EQ(preferences->integer(QStringLiteral("count")), 5);
    EXPECT_EQ(preferences->integer(QStringLiteral("large")), qint64(1) << 42);
    EXPECT_EQ(preferences->bytes(prefkey::outages), outages);
    EXPECT_EQ(preferences->text(prefkey::outages), std::nullopt);
    EXPECT_EQ(preferences->bytes(QStringLiteral("binary")), QByteArray("\x00\xff\n=@", 5));
    // A stored empty map is a value, unlike the missing key further down, which gives nullopt.
    EXPECT_EQ(preferences->map(QStringLiteral("empty")), QVariantMap());
    EXPECT_EQ(preferences->dateTime(prefkey::nasShareSizesAt), measured);
    EXPECT_EQ(preferences->text(prefkey::nasHost), QStringLiteral("@ByteArray(not bytes)"));
    EXPECT_EQ(preferences->bytes(prefkey::nasHost), std::nullopt);

    const auto usage = preferences->map(prefkey::usage);
    ASSERT_TRUE(usage.has_value());
    EXPECT_EQ(*usage, usageLog());
    const QVariant count =
        usage->value(QStringLiteral("org.gnome.Nautilus")).toMap().value(QStringLiteral("2024-03-30"));
    EXPECT_EQ(count.typeId(), QMetaType::Int); // inside a map, types survive
    EXPECT_EQ(preferenceInteger(count), 3);

    EXPECT_EQ(preferences->text(QStringLiteral("missing")), std::nullopt);
    // Asking for a key under the wrong type gives nullopt, not an empty map.
    EXPECT_EQ(preferences->map(prefkey::nasUser), std::nullopt);
}

TEST_P(PreferencesContract, RemovedKeysStayRemovedAndOthersStay)
{
    {
        auto preferences = reopen();
        preferences->setValue(prefkey::pairingCode, QStringLiteral("ABCDEFGH"));
        preferences->setValue(prefkey::bookmarkBrowser, QStringLiteral("chrome"));
        preferences->remove(prefkey::pairingCode);
        // Neither an empty key nor an unknown one may take anything else away; the bookmark
        // browser read after the reopen shows that.
        preferences->remove(QString());
        preferences->remove(QStringLiteral("never-set"));
        EXPECT_FALSE(preferences->contains(prefkey::pairingCode));
    }
    auto preferences = reopen();
    EXPECT_FALSE(preferences->contains(prefkey::pairingCode));
    EXPECT_EQ(preferences->value(prefkey::pairingCode), QVariant());
    EXPECT_EQ(preferences->text(prefkey::bookmarkBrowser), QStringLiteral("chrome"));
}

TEST_P(PreferencesContract, AnotherDomainIsSeparate)
{
    auto preferences = reopen();
    auto other = preferences->domain(QStringLiteral("com.example.sharing"));
    ASSERT_NE(other, nullptr);
    other->setValue(QStringLiteral("DiscoverableMode"), QStringLiteral("Everyone"));
    // The same key is set in both domains with different values, so a store that mixed them would
    // let the second write overwrite the first.
    preferences->setValue(QStringLiteral("DiscoverableMode"), QStringLiteral("Off"));

    auto again = reopen()->domain(QStringLiteral("com.example.sharing"));
    EXPECT_EQ(again->text(QStringLiteral("DiscoverableMode")), QStringLiteral("Everyone"));
    EXPECT_EQ(reopen()->text(QStringLiteral("DiscoverableMode")), QStringLiteral("Off"));

    // A domain's name becomes a file name in the settings folder, so an empty name, a slash or a
    // leading dot gives a null pointer instead of a store.
    for (const QString &bad : {QString(), QStringLiteral(".."), QStringLiteral("../helper"),
                               QStringLiteral("a/b"), QStringLiteral(".hidden")})
        EXPECT_EQ(preferences->domain(bad), nullptr) << bad.toStdString();
}

// Each opener ignores the argument meant for the other: the settings file uses only the folder,
// the fake only the shared memory. The last function supplies the test name's ending, which
// GoogleTest limits to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Stores, PreferencesContract,
    ::testing::Values(
        Store{"SettingsFile",
              [](const QString &root, const auto &) -> std::unique_ptr<Preferences> {
                  return std::make_unique<IniPreferences>(root, QStringLiteral("helper"));
              }},
        Store{"Fake",
              [](const QString &, const auto &memory) -> std::unique_ptr<Preferences> {
                  return std::make_unique<FakePreferences>(QStringLiteral("helper"), memory);
              }}),
    [](const auto &info) { return std::string(info.param.name); });

// Gives the permission bits without the file type. A failed stat() gives 0, which matches none of
// the modes expected below, so a missing file fails the check.
mode_t modeOf(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

TEST(IniPreferences, OneFilePerDomainReadableByTheUserAlone)
{
    QTemporaryDir root;
    IniPreferences preferences(root.path(), QStringLiteral("helper"));
    const QString path = root.path() + QStringLiteral("/Kestovar/helper.conf");
    EXPECT_EQ(preferences.filePath(), path);
    // Nothing has been set yet: the file already exists, and is private, once the object is built.
    EXPECT_EQ(modeOf(path), 0600u);

    // With the umask cleared, a file created with open permissions would keep them, so 0600
    // afterwards has to come from the store itself. The umask belongs to the whole process and is
    // put back before the checks.
    const mode_t previous = ::umask(0);
    preferences.setValue(prefkey::setupDone, true);
    preferences.setValue(prefkey::outages, QByteArray("[]"));
    auto other = preferences.domain(QStringLiteral("com.example.sharing"));
    other->setValue(QStringLiteral("DiscoverableMode"), QStringLiteral("Off"));
    ::umask(previous);

    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(root.path() + QStringLiteral("/Kestovar/com.example.sharing.conf")), 0600u);

    // Written through at once, under the key names as given; bytes are marked
    // as bytes in the file, so they never read back as text.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray contents = file.readAll();
    EXPECT_TRUE(contents.contains("\nsetupDone=true\n")) << contents.constData();
    EXPECT_TRUE(contents.contains("\noutages=@ByteArray([])\n")) << contents.constData();
}

// A file written by hand under the usual umask holds a code that nobody else may read: it
// and its folder turn private when opened, before anything is written, and keep what they held.
TEST(IniPreferences, AFileWrittenByHandTurnsPrivateWhenOpened)
{
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/Kestovar");
    const QString path = folder + QStringLiteral("/helper.conf");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The mode mkpath() leaves depends on the umask of whoever runs the tests, so it is set
    // outright; the same goes for the file below.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    {
        // The block closes the file, which puts its text on disk before the store opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("pairingCode=ABCD-EFGH\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);

    IniPreferences preferences(root.path(), QStringLiteral("helper"));
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
    // The line was written without a section header and is still found under its plain key.
    EXPECT_EQ(preferences.value(QString::fromLatin1(prefkey::pairingCode)).toString(), QStringLiteral("ABCD-EFGH"));
}

TEST(IniPreferences, WritesKeepWhatTheFileAlreadyHeld)
{
    QTemporaryDir root;
    QDir().mkpath(root.path() + QStringLiteral("/Kestovar"));
    const QString path = root.path() + QStringLiteral("/Kestovar/helper.conf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\nnasUser=admin\n");
    file.close();

    IniPreferences preferences(root.path(), QStringLiteral("helper"));
    EXPECT_EQ(preferences.text(prefkey::nasUser), QStringLiteral("admin"));
    preferences.setValue(prefkey::nasHost, QStringLiteral("10.0.0.2"));
    // A second store reads the file afresh, so this sees what the write left there and not what
    // the first object remembers.
    EXPECT_EQ(IniPreferences(root.path(), QStringLiteral("helper")).text(prefkey::nasUser),
              QStringLiteral("admin"));
}

} // namespace
} // namespace kest
