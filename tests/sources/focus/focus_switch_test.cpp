/*
 * Drives the Focus switch against a fake shortcuts tool and checks what it runs, signs, opens and
 * announces. A request looks for a shortcut named after the action and the mode: if it is
 * installed it is run, otherwise a workflow is generated, signed and opened, the user is notified,
 * and the tool is polled until the shortcut appears or the polls run out. The fixture replaces the
 * clock, the sleeps and the threads, so one `setFocus` call goes through this whole path before it
 * returns. Two cases hand the generated file to Python to check its contents independently.
 */
#include "fakes/fake_shortcuts_tool.h"
#include "sources/focus/focus_switch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kest {
namespace {

using namespace std::chrono_literals;

const QString kFocusData = QStringLiteral(KEST_TEST_DATA);
const QString kWorkOn = QStringLiteral("대시보드 집중 켜기 - 업무");

// A switch over the dnd1 fixture whose background work runs inline, with a clock the test
// moves and sleeps that only count.
struct SwitchFixture {
    std::shared_ptr<FakeShortcutsTool> tool = std::make_shared<FakeShortcutsTool>();
    QTemporaryDir temp;
    // Time stands still unless a test moves it; the counted sleeps do not advance it, so a full
    // round of polling takes no time on this clock.
    FocusSwitch::TimePoint clock{};
    int sleeps = 0;
    // Declared last, so the fixture lets go of it before the clock and the counter that its
    // callbacks reach through `this`.
    std::shared_ptr<FocusSwitch> focus;

    explicit SwitchFixture(const QString &dnd = kFocusData + QStringLiteral("/dnd1"))
    {
        FocusSwitch::Environment env;
        env.databaseDir = dnd;
        env.tool = tool;
        env.tempDir = temp.path();
        env.now = [this] { return clock; };
        env.sleep = [this](std::chrono::milliseconds gap) {
            EXPECT_EQ(gap, 2s);
            ++sleeps;
        };
        // Running tasks on the spot is what lets the tests check results right after `setFocus`,
        // with no waiting.
        env.runInBackground = [](FocusSwitch::Task task) { task(); };
        env.runOnMain = [](FocusSwitch::Task task) { task(); };
        focus = FocusSwitch::create(std::move(env));
    }
    // Sets an absolute time counted from the clock's start; it does not add to the current one.
    void at(std::chrono::seconds t) { clock = FocusSwitch::TimePoint{} + t; }
};

TEST(FocusSwitch, InstalledShortcutRunsOnceWithoutPrompt)
{
    SwitchFixture f;
    f.tool->installed = {QStringLiteral("other"), kWorkOn};
    f.focus->setFocus(QStringLiteral("com.apple.focus.work"));
    EXPECT_EQ(f.tool->callsOf(QStringLiteral("run")), QStringList{QStringLiteral("run ") + kWorkOn});
    EXPECT_TRUE(f.tool->callsOf(QStringLiteral("sign")).isEmpty());
    EXPECT_TRUE(f.tool->notifications.isEmpty());
    // The shortcut was already there, so no workflow may have been written to the temporary
    // folder.
    EXPECT_TRUE(QDir(f.temp.path()).isEmpty());
}

TEST(FocusSwitch, NothingForUnlistedTargetsOrNoActiveMode)
{
    SwitchFixture f;
    f.focus->setFocus(QStringLiteral("com.apple.focus.unknown"));
    // An unlisted identifier stops before the tool is asked for anything, even its list of
    // shortcuts.
    EXPECT_TRUE(f.tool->calls.isEmpty());

    SwitchFixture noModes(kFocusData + QStringLiteral("/dnd3")); // active named, but no mode list
    noModes.focus->setFocus(std::nullopt);
    EXPECT_TRUE(noModes.tool->calls.isEmpty());
}

TEST(FocusSwitch, NoIdentifierTurnsTheActiveModeOff)
{
    SwitchFixture f;
    // The active mode in this fixture is work, so its "off" shortcut is the one that has to be
    // looked up and run.
    f.tool->installed = {QStringLiteral("대시보드 집중 끄기 - 업무")};
    f.focus->setFocus(std::nullopt);
    EXPECT_EQ(f.tool->callsOf(QStringLiteral("run")), QStringList{QStringLiteral("run 대시보드 집중 끄기 - 업무")});
}

TEST(FocusSwitch, PromptGuardPerNameEvery120Seconds)
{
    SwitchFixture f;
    auto prompt = [&](std::chrono::seconds t, const char *id = "com.apple.focus.work") {
        f.at(t);
        f.focus->setFocus(QString::fromUtf8(id));
    };
    prompt(0s);
    prompt(30s);
    // The request at 30 s falls inside the first prompt's 120 seconds, so it neither signs, opens
    // nor notifies, and it adds no polls to the count below.
    EXPECT_EQ(f.tool->callsOf(QStringLiteral("sign")).size(), 1);
    EXPECT_EQ(f.tool->opened.size(), 1);
    EXPECT_EQ(f.tool->notifications.size(), 1);
    EXPECT_EQ(f.sleeps, FocusSwitch::kPolls) << "the first prompt polled 30 times and gave up";
    prompt(40s, "com.apple.sleep.sleep-mode"); // another name has its own turn
    EXPECT_EQ(f.tool->notifications.size(), 2);
    // At 119 s the work shortcut is still blocked by its prompt at 0 s; the prompt for the sleep
    // mode at 40 s does not change that.
    prompt(119s);
    EXPECT_EQ(f.tool->notifications.size(), 2);
    prompt(120s); // exactly 120 s after the first prompt prompts again
    EXPECT_EQ(f.tool->notifications.size(), 3);
    EXPECT_TRUE(f.tool->callsOf(QStringLiteral("run")).isEmpty());

    // A new fixture brings a new switch that has not prompted yet, so this part does not depend on
    // the times used above.
    SwitchFixture later;
    later.at(0s);
    later.focus->setFocus(QStringLiteral("com.apple.focus.work"));
    later.at(130s);
    later.focus->setFocus(QStringLiteral("com.apple.focus.work"));
    EXPECT_EQ(later.tool->notifications.size(), 2);
    EXPECT_EQ(later.tool->opened.size(), 2);
}

TEST(FocusSwitch, FailedSigningStillBlocksTheNextPrompt)
{
    SwitchFixture f;
    f.tool->signFails = true;
    f.focus->setFocus(QStringLiteral("com.apple.focus.work"));
    EXPECT_TRUE(f.tool->opened.isEmpty());
    EXPECT_TRUE(f.tool->notifications.isEmpty());
    // After a failed signing there is nothing for the user to add, so no polling starts.
    EXPECT_EQ(f.sleeps, 0);
    f.tool->signFails = false;
    f.at(119s);
    f.focus->setFocus(QStringLiteral("com.apple.focus.work"));
    // The attempt at 0 s counts against the 120 seconds even though it failed, so the request at
    // 119 s does not sign again although signing would now work.
    EXPECT_EQ(f.tool->callsOf(QStringLiteral("sign")).size(), 1);
    EXPECT_TRUE(QDir(f.temp.path()).isEmpty()) << "nothing left behind";
}

TEST(FocusSwitch, RunsTheShortcutOnceItAppearsWhilePolling)
{
    SwitchFixture f;
    f.tool->onList = [](int count, QStringList &installed) {
        if (count == 4) // the check before the prompt, then the 3rd poll
            installed.append(kWorkOn);
    };
    f.focus->setFocus(QStringLiteral("com.apple.focus.work"));
    // Each poll sleeps before it asks for the list: one check up front and three polls make four
    // lists but three sleeps.
    EXPECT_EQ(f.sleeps, 3);
    EXPECT_EQ(f.tool->lists, 4);
    EXPECT_EQ(f.tool->callsOf(QStringLiteral("run")), QStringList{QStringLiteral("run ") + kWorkOn});
}

TEST(FocusSwitch, GeneratesSignsAndOpensTheWorkflowInAPrivateFolder)
{
    SwitchFixture f;
    QString raw, opened;
    QFile::Permissions folderPermissions, privatePermissions;
    const QString copy = f.temp.filePath(QStringLiteral("copy.shortcut"));
    // The folder is removed before `setFocus` returns, so its paths, permissions and unsigned
    // workflow have to be captured while the file is being opened. The copy goes to the fixture's
    // own temporary folder, which outlives it.
    f.tool->onOpen = [&](const QString &file) {
        opened = file;
        raw = QFileInfo(file).dir().filePath(QStringLiteral("raw.shortcut"));
        folderPermissions = QFileInfo(QFileInfo(file).dir().path()).permissions();
        // This goes one level further up, to the folder that holds "focus", since both have to be
        // closed to other users.
        privatePermissions = QFileInfo(QFileInfo(QFileInfo(file).dir().path()).path()).permissions();
        QFile::copy(raw, copy);
    };
    f.focus->setFocus(QStringLiteral("com.apple.focus.work"));
    ASSERT_FALSE(opened.isEmpty());

    const QString dir = QFileInfo(opened).dir().path();
    EXPECT_EQ(QFileInfo(dir).fileName(), QStringLiteral("focus"));
    EXPECT_TRUE(dir.startsWith(f.temp.path() + QLatin1Char('/')));
    // Testing against this mask ignores the owner's bits and any flags for the current user that
    // Qt reports alongside them.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(folderPermissions & others, QFile::Permissions());
    EXPECT_EQ(privatePermissions & others, QFile::Permissions());
    EXPECT_TRUE(folderPermissions.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_EQ(f.tool->callsOf(QStringLiteral("sign")),
              QStringList{QStringLiteral("sign --mode anyone --input ") + dir + QStringLiteral("/raw.shortcut --output ")
                          + dir + QStringLiteral("/대시보드 집중 켜기 - 업무.shortcut")});
    EXPECT_EQ(opened, dir + QStringLiteral("/대시보드 집중 켜기 - 업무.shortcut"));
    EXPECT_FALSE(QFileInfo::exists(dir)) << "the private folder goes once the poll ended";

    ASSERT_EQ(f.tool->notifications.size(), 1);
    EXPECT_EQ(f.tool->notifications[0].title, QStringLiteral("단축어 앱에서 \"단축어 추가\"를 눌러 주세요"));
    EXPECT_EQ(f.tool->notifications[0].body,
              QStringLiteral("업무을(를) 켜는 단축어예요. 한 번만 추가하면 다음부터는 바로 바뀌어요."));
    EXPECT_EQ(f.tool->notifications[0].requestId, QStringLiteral("focus-setup"));

    // The exact value types, as an independent reader sees them.
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A binary property list starts with these eight bytes; an XML one would also load in Python
    // and go unnoticed below.
    EXPECT_EQ(file.read(8), QByteArray("bplist00"));
    QProcess python;
    // The script compares types as well as values because in Python True equals 1, so a boolean
    // would pass a plain comparison. The final count of ten keys catches any extra top-level
    // entry. A failed assertion ends Python with a nonzero exit code and its message on standard
    // error.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import plistlib, sys
d = plistlib.load(open(sys.argv[1], "rb"))
a = d["WFWorkflowActions"]
assert type(a) is list and len(a) == 1, a
assert a[0]["WFWorkflowActionIdentifier"] == "is.workflow.actions.dnd.set"
p = a[0]["WFWorkflowActionParameters"]
assert type(p["Enabled"]) is int and p["Enabled"] == 1, p
assert p["Operation"] == "Turn"
assert p["FocusModes"] == {"Identifier": "com.apple.focus.work", "DisplayString": "업무"}, p
assert d["WFWorkflowClientVersion"] == "2600"
i = d["WFWorkflowIcon"]
assert type(i["WFWorkflowIconGlyphNumber"]) is int and i["WFWorkflowIconGlyphNumber"] == 59511
assert type(i["WFWorkflowIconStartColor"]) is int and i["WFWorkflowIconStartColor"] == 4282601983
assert type(d["WFWorkflowMinimumClientVersion"]) is int and d["WFWorkflowMinimumClientVersion"] == 900
assert d["WFWorkflowMinimumClientVersionString"] == "900"
assert d["WFWorkflowHasShortcutInputVariables"] is False
for k in ("WFWorkflowImportQuestions", "WFWorkflowInputContentItemClasses",
          "WFWorkflowOutputContentItemClasses", "WFWorkflowTypes"):
    assert d[k] == [], k
assert len(d) == 10, sorted(d)
print("ok")
)"), copy});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(python.readAllStandardOutput(), QByteArray("ok\n"));
}

TEST(FocusSwitch, TurningOffWritesEnabledZero)
{
    SwitchFixture f;
    QByteArray workflow;
    // Reads the unsigned workflow during the open call, because its folder is gone once `setFocus`
    // returns.
    f.tool->onOpen = [&](const QString &file) {
        QFile raw(QFileInfo(file).dir().filePath(QStringLiteral("raw.shortcut")));
        if (raw.open(QIODevice::ReadOnly))
            workflow = raw.readAll();
    };
    f.focus->setFocus(std::nullopt);
    ASSERT_FALSE(workflow.isEmpty());
    EXPECT_EQ(f.tool->notifications.value(0).body,
              QStringLiteral("업무을(를) 끄는 단축어예요. 한 번만 추가하면 다음부터는 바로 바뀌어요."));
    const QString path = f.temp.filePath(QStringLiteral("off.plist"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(workflow);
    // Closing writes out what is still buffered, so Python reads the complete file.
    out.close();
    QProcess python;
    // The type is checked here too, since False equals 0 in Python and would otherwise pass as the
    // number.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import plistlib,sys;p=plistlib.load(open(sys.argv[1],'rb'))['WFWorkflowActions'][0]"
                                 "['WFWorkflowActionParameters'];assert type(p['Enabled']) is int and p['Enabled']==0"),
                  path});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

TEST(FocusSwitch, AModeNameThatIsNotAFileNameMakesNoFile)
{
    QTemporaryDir dnd;
    QFile modes(dnd.filePath(QStringLiteral("ModeConfigurations.json")));
    ASSERT_TRUE(modes.open(QIODevice::WriteOnly));
    // The mode is properly listed under "m", so it is the name alone that stops the request. Used
    // as a file name, it would lead out of the workflow's folder.
    modes.write(R"([{"modeIdentifier":"m","name":"../../escape"}])");
    modes.close();
    SwitchFixture f(dnd.path());
    f.focus->setFocus(QStringLiteral("m"));
    // The request ends before signing, and without a shortcut to add there is no notification
    // either.
    EXPECT_TRUE(f.tool->callsOf(QStringLiteral("sign")).isEmpty());
    EXPECT_TRUE(f.tool->notifications.isEmpty());
}

} // namespace
} // namespace kest
