/*
 * Checks that dark mode is written to and read from the desktop's color-scheme setting. The object
 * under test works on a keyfile in a temporary config directory, and the gsettings tool looks at
 * the same file from a separate process, so each side confirms what the other wrote. Where the
 * tool or the schema is not installed, the tests are skipped.
 */
#include "platform/linux/gsettings_appearance.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kest {
namespace {

// GSettings written to a keyfile in a temporary config home and read back with the
// `gsettings` tool; no desktop portal (the session bus given is not connected).
class GSettingsAppearanceTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            // Static because QCoreApplication keeps references to argc and argv, which must stay
            // valid as long as it lives. The object is never deleted and serves later tests in the
            // process too.
            static int argc = 1;
            static char name[] = "platform_tests";
            static char *argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        // The tool is looked up first, as hasSchema has to run it. Skipping here also keeps the
        // test body from running.
        if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty() || !hasSchema())
            GTEST_SKIP() << "no gsettings tool or desktop-interface schema here";
        keyfile = config.filePath(QStringLiteral("glib-2.0/settings/keyfile"));
        // Creates the directory but not the file, so a keyfile found later was written by someone.
        QDir().mkpath(config.filePath(QStringLiteral("glib-2.0/settings")));
    }
    static bool hasSchema()
    {
        QProcess p;
        p.start(QStringLiteral("gsettings"), {QStringLiteral("list-keys"), QStringLiteral("org.gnome.desktop.interface")});
        // A schema that lacks the color-scheme key counts as none, as does a tool that takes over
        // ten seconds.
        return p.waitForFinished(10000) && p.exitCode() == 0 && p.readAllStandardOutput().contains("color-scheme");
    }
    QString gsettings(const QStringList &arguments)
    {
        QProcess p;
        // The two variables are set for the child alone. They lead the tool to
        // glib-2.0/settings/keyfile under this directory, the path held in keyfile.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("gsettings"), arguments);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    QDBusConnection noBus() { return QDBusConnection(QStringLiteral("not-connected")); }

    QTemporaryDir config;
    QString keyfile;
};

TEST_F(GSettingsAppearanceTest, WritesAndReadsTheColourScheme)
{
    GSettingsAppearance appearance(noBus(), QString(), keyfile);
    EXPECT_FALSE(appearance.darkMode());
    appearance.setDarkMode(true);
    const QStringList get{QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                          QStringLiteral("color-scheme")};
    // The tool prints strings with their quotes, so these belong to the expected text.
    EXPECT_EQ(gsettings(get), QStringLiteral("'prefer-dark'"));
    EXPECT_TRUE(appearance.darkMode());
    appearance.setDarkMode(false);
    EXPECT_EQ(gsettings(get), QStringLiteral("'default'"));
    EXPECT_FALSE(appearance.darkMode());

    // Changed from outside to a third value, which must read as not dark, just like 'default'.
    gsettings({QStringLiteral("set"), QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"),
               QStringLiteral("prefer-light")});
    EXPECT_FALSE(appearance.darkMode());
}

TEST_F(GSettingsAppearanceTest, AMissingSchemaReadsLightAndWritesNothing)
{
    QTemporaryDir emptySchemas;
    GSettingsAppearance appearance(noBus(), emptySchemas.path(), keyfile);
    appearance.setDarkMode(true); // GLib would end the process on a missing schema
    EXPECT_FALSE(appearance.darkMode());
    // The directory was made in SetUp, so the file is not absent merely for want of a place.
    EXPECT_FALSE(QFile::exists(keyfile));
}

} // namespace
} // namespace kest
