#include "server/apps/usage_store.h"

#include "platform/linux/ini_preferences.h"
#include "platform/preference_keys.h"
#include "fakes/fake_preferences.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace kest;

namespace {

// A preference held in memory, counting its writes.
struct MemoryPreference {
    QVariant value;
    int writes = 0;
    UsagePreference adapter()
    {
        return {[this] { return value; },
                [this](const QVariant &v) {
                    value = v;
                    ++writes;
                }};
    }
};

struct PlistFixture {
    QString name;
    QString pythonValue;
    bool binary = true;
};

// Writes property lists into dir with Python's own plistlib, an independent writer, all in one
// interpreter run.
void writePlists(const QString &dir, const QList<PlistFixture> &fixtures)
{
    QString script = QStringLiteral("import plistlib,os\n");
    for (const PlistFixture &f : fixtures)
        script += QStringLiteral("plistlib.dump(%1, open(os.path.join(%2, %3), 'wb'), fmt=plistlib.%4)\n")
                      .arg(f.pythonValue, "'" + dir + "'", "'" + f.name + "'", f.binary ? "FMT_BINARY" : "FMT_XML");
    QProcess python;
    python.start("/usr/bin/python3", {"-c", script});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

// Puts a fixture where the former build kept its preferences.
void place(const QString &fixture, const QString &former)
{
    QDir().mkpath(QFileInfo(former).absolutePath());
    QFile::remove(former);
    ASSERT_TRUE(QFile::copy(fixture, former));
}

const UsageLog::Counts sample = {{"org.x", {{"2024-03-30", 3}}}, {"org.y", {{"2024-03-29", 1}, {"2024-03-30", 12}}}};
const char samplePython[] = "{'usage': {'org.x': {'2024-03-30': 3}, 'org.y': {'2024-03-29': 1, '2024-03-30': 12}}, 'other': True}";

} // namespace

TEST(UsageStore, FormerFileIsImportedOnceAndOnlyWhenItHoldsALog)
{
    QTemporaryDir home;
    const QString former = formerPreferencesFile(home.path());
    writePlists(home.path(), {{"empty", "{'usage': {}}"}, {"sample", samplePython}, {"other", "{'usage': {'org.z': {'2024-01-01': 1}}}"}});
    EXPECT_TRUE(former.endsWith("/Library/Containers/com.tarnex.morvanel.helper/Data/Library/Preferences/"
                                "com.tarnex.morvanel.helper.plist"));
    MemoryPreference pref;

    // Neither preference nor file: an empty log, nothing written, the file looked for next time.
    EXPECT_TRUE(loadUsage(pref.adapter(), former).isEmpty());
    EXPECT_EQ(pref.writes, 0);

    // An empty former log is not copied either.
    place(home.filePath("empty"), former);
    EXPECT_TRUE(loadUsage(pref.adapter(), former).isEmpty());
    EXPECT_EQ(pref.writes, 0);

    place(home.filePath("sample"), former);
    EXPECT_EQ(loadUsage(pref.adapter(), former), sample);
    EXPECT_EQ(pref.writes, 1);

    // From now on the preference answers, with the file gone or changed.
    QFile::remove(former);
    EXPECT_EQ(loadUsage(pref.adapter(), former), sample);
    place(home.filePath("other"), former);
    EXPECT_EQ(loadUsage(pref.adapter(), former), sample);
    EXPECT_EQ(pref.writes, 1);
}

TEST(UsageStore, FormerFileOfAnotherFormGivesAnEmptyLog)
{
    QTemporaryDir home;
    const QString former = formerPreferencesFile(home.path());
    const QStringList forms = {
        "{'usage': {'org.x': {'2024-03-30': '3'}}}", // text is not a count in a property list
        "{'usage': {'org.x': 3}}",
        "{'usage': ['org.x']}",
        "{'usage': {'org.x': {'2024-03-30': 1.5}}}",
        "{'other': {}}",
        // Keys holding a NUL (kept where the file stores them as UTF-16): libplist cannot
        // give their length, and aborted the process when asked for them.
        "{'usage': {'org.앱\\x00evil': {'2024-03-30': 3}}}",
        "{'usage': {'org.x': {'2024-03-30\\x00일': 3}}}",
    };
    QList<PlistFixture> fixtures;
    for (qsizetype i = 0; i < forms.size(); ++i)
        fixtures.append({QString::number(i), forms[i]});
    fixtures.append({"xml", samplePython, false});
    writePlists(home.path(), fixtures);
    for (qsizetype i = 0; i < forms.size(); ++i) {
        place(home.filePath(QString::number(i)), former);
        MemoryPreference pref;
        EXPECT_TRUE(loadUsage(pref.adapter(), former).isEmpty()) << forms[i].toStdString();
        EXPECT_EQ(pref.writes, 0) << forms[i].toStdString();
    }
    QFile::remove(former);
    QFile garbage(former);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("bplist00\xff\xff\xff garbage");
    garbage.close();
    EXPECT_FALSE(readFormerUsage(former).has_value());

    // An XML property list reads as well as a binary one.
    place(home.filePath("xml"), former);
    EXPECT_EQ(readFormerUsage(former), sample);
}

TEST(UsageStore, PreferenceOfTheRightFormWinsEvenWhenEmpty)
{
    QTemporaryDir home;
    const QString former = formerPreferencesFile(home.path());
    writePlists(home.path(), {{"sample", samplePython}});
    place(home.filePath("sample"), former);

    MemoryPreference empty{QVariantMap{}};
    EXPECT_TRUE(loadUsage(empty.adapter(), former).isEmpty());
    EXPECT_EQ(empty.writes, 0);

    // Numbers kept as text (as INI files return them) are counts.
    MemoryPreference text{QVariantMap{{"org.t", QVariantMap{{"2024-03-30", "7"}, {"2024-03-31", 2}}}}};
    EXPECT_EQ(loadUsage(text.adapter(), former), (UsageLog::Counts{{"org.t", {{"2024-03-30", 7}, {"2024-03-31", 2}}}}));

    // Anything else is no log: the former file is read instead.
    const QVariant wrong[] = {
        QVariant("usage"),
        QVariant(QVariantMap{{"org.t", 3}}),
        QVariant(QVariantMap{{"org.t", QVariantMap{{"2024-03-30", "seven"}}}}),
        QVariant(QVariantMap{{"org.t", QVariantMap{{"2024-03-30", QVariantList{1}}}}}),
    };
    for (const QVariant &value : wrong) {
        MemoryPreference pref{value};
        EXPECT_EQ(loadUsage(pref.adapter(), former), sample) << value.toString().toStdString();
    }
}

TEST(UsageStore, LogSurvivesThePreferencesFile)
{
    QTemporaryDir dir;
    {
        IniPreferences preferences(dir.path(), "helper");
        saveUsage(UsagePreference::in(preferences), sample);
    }
    IniPreferences reloaded(dir.path(), "helper");
    EXPECT_EQ(loadUsage(UsagePreference::in(reloaded), formerPreferencesFile(dir.path())), sample);

    // A log written by hand into the file, its counts as plain text, reads the same.
    FakePreferences fake;
    fake.setValue(prefkey::usage, QVariantMap{{"org.x", QVariantMap{{"2024-03-30", "3"}}}});
    EXPECT_EQ(usageFromPreference(fake.value(prefkey::usage)), (UsageLog::Counts{{"org.x", {{"2024-03-30", 3}}}}));
}
