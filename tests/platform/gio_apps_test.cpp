#include "platform/linux/linux_workspace.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <future>

using namespace kest;

// The desktop-entry fixture holds: one ID in three data folders (the user's copy wins), a
// user entry that hides a system one ("Hidden"), a NoDisplay entry, an entry in a sub-folder
// (ID "sub-nested"), names that sort "App 2" before "App 10", a localized name, and an icon
// theme with the icon of "app2" at two sizes.

namespace {

const QString fixture = QStringLiteral(KEST_TEST_DATA "/desktop-entries");
const char childOutput[] = "KEST_GIO_CHILD_OUT";

// The environment of a desktop whose only applications are the fixture's.
QProcessEnvironment fixtureEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", fixture + "/home");
    env.insert("XDG_DATA_DIRS", fixture + "/sys:" + fixture + "/sys2");
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_CONFIG_DIRS", home.filePath("etc"));
    env.insert("LANGUAGE", "ko");
    env.remove("XDG_CURRENT_DESKTOP");
    return env;
}

QString run(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// Runs only as the child of the tests below, inside the fixture's environment.
TEST(GioAppsChild, ListInstalledApps)
{
    const QString out = qEnvironmentVariable(childOutput);
    if (out.isEmpty())
        GTEST_SKIP() << "runs as a child of GioApps tests";
    LinuxWorkspace workspace("NoSuchTheme");
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const InstalledApp &app : workspace.installedApps())
        file.write((app.bundleID + '\t' + app.displayName + '\t' + workspace.iconFile(app, 224) + '\t'
                    + QDir(fixture).relativeFilePath(app.location) + '\n')
                       .toUtf8());
}

TEST(GioApps, VisibleEntriesMatchGioItself)
{
    QTemporaryDir home;
    const QProcessEnvironment env = fixtureEnvironment(home);

    QProcessEnvironment childEnv = env;
    childEnv.insert(childOutput, home.filePath("apps.txt"));
    run(QFile::symLinkTarget("/proc/self/exe"), {"--gtest_filter=GioAppsChild.ListInstalledApps"}, childEnv);
    QFile listed(home.filePath("apps.txt"));
    ASSERT_TRUE(listed.open(QIODevice::ReadOnly));
    QMap<QString, QStringList> ours;
    for (const QString &line : QString::fromUtf8(listed.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split('\t');
        ours.insert(fields.at(0), fields.mid(1));
    }

    const QString reference = run(
        "/usr/bin/python3",
        {"-c", "import gi; gi.require_version('Gio', '2.0'); from gi.repository import Gio; "
               "print('\\n'.join(sorted(a.get_id()[:-8] for a in Gio.AppInfo.get_all() if a.should_show())))"},
        env);
    QStringList gioIDs = reference.split('\n', Qt::SkipEmptyParts);
    QStringList ourIDs = ours.keys();
    gioIDs.sort();
    ourIDs.sort();
    EXPECT_EQ(ourIDs, gioIDs);
    EXPECT_EQ(ourIDs, (QStringList{"app10", "app2", "dup", "other", "sub-nested", "tool"}));

    EXPECT_EQ(ours.value("dup").value(0), "Home Dup");
    EXPECT_EQ(ours.value("dup").value(2), "home/applications/dup.desktop");
    EXPECT_EQ(ours.value("tool").value(0), "도구 2.5");
    // The theme named first does not exist, so hicolor serves; the nearer size wins.
    EXPECT_EQ(ours.value("app2").value(1), fixture + "/sys/icons/hicolor/256x256/apps/app2.png");
    // Without an icon of its own or a generic one in the fixture's themes: none.
    EXPECT_EQ(ours.value("app10").value(1), "");
}

// Runs only as the child of OpensAnApplicationByItsIdentifier.
TEST(GioAppsChild, OpenApp)
{
    const QString id = qEnvironmentVariable("KEST_GIO_OPEN");
    if (id.isEmpty())
        GTEST_SKIP() << "runs as a child of GioApps tests";
    LinuxWorkspace workspace("Adwaita", ":none");
    EXPECT_FALSE(workspace.applicationLocation("no-such-app").has_value());
    EXPECT_FALSE(workspace.applicationLocation("../sys/applications/app2").has_value());
    const std::optional<QString> location = workspace.applicationLocation(id);
    ASSERT_TRUE(location.has_value());
    std::promise<std::optional<QString>> outcome;
    workspace.openApplication(*location, [&](std::optional<QString> error) { outcome.set_value(error); });
    auto done = outcome.get_future();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(done.get(), std::nullopt);
}

TEST(GioApps, OpensAnApplicationByItsIdentifier)
{
    QTemporaryDir home;
    const QString marker = home.filePath("launched");
    QDir().mkpath(home.filePath("data/applications"));
    QFile entry(home.filePath("data/applications/org.example.Touch.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Touch\nExec=/usr/bin/touch " + marker.toUtf8() + "\n");
    entry.close();

    QProcessEnvironment env = fixtureEnvironment(home);
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("KEST_GIO_OPEN", "org.example.Touch");
    run(QFile::symLinkTarget("/proc/self/exe"), {"--gtest_filter=GioAppsChild.OpenApp"}, env);
    for (int i = 0; i < 100 && !QFileInfo::exists(marker); ++i)
        QThread::msleep(50);
    EXPECT_TRUE(QFileInfo::exists(marker));
}

TEST(GioApps, GenericIconComesFromTheExplicitTheme)
{
    // Headless sessions name no theme; the backend is given one (the desktop's, else Adwaita).
    LinuxWorkspace workspace("Adwaita", ":none");
    InstalledApp app;
    app.bundleID = "org.example.NoIcon";
    app.icons = {"org.example.no-such-icon"};
    const QString file = workspace.iconFile(app, 224);
    EXPECT_TRUE(file.contains("/Adwaita/")) << file.toStdString();
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith("application-x-executable.")) << file.toStdString();
}
