#include "platform/linux/gsettings_appearance.h"

#include "support/test_daemons.h"
#include "support/wait.h"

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
            if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty() || !hasSchema())
            GTEST_SKIP() << "no gsettings tool or desktop-interface schema here";
        keyfile = config.filePath(QStringLiteral("glib-2.0/settings/keyfile"));
        QDir().mkpath(config.filePath(QStringLiteral("glib-2.0/settings")));
    }
    static bool hasSchema()
    {
        QProcess p;
        p.start(QStringLiteral("gsettings"), {QStringLiteral("list-keys"), QStringLiteral("org.gnome.desktop.interface")});
        return p.waitForFinished(10000) && p.exitCode() == 0 && p.readAllStandardOutput().contains("color-scheme");
    }
    QString gsettings(const QStringList &arguments)
    {
        QProcess p;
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
    EXPECT_EQ(gsettings(get), QStringLiteral("'prefer-dark'"));
    EXPECT_TRUE(appearance.darkMode());
    appearance.setDarkMode(false);
    EXPECT_EQ(gsettings(get), QStringLiteral("'default'"));
    EXPECT_FALSE(appearance.darkMode());

    gsettings({QStringLiteral("set"), QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"),
               QStringLiteral("prefer-light")});
    EXPECT_FALSE(appearance.darkMode());
    // The settings object is kept between readings; a change made elsewhere still reaches it
    // (here through the settings file's watch, which the event loop delivers).
    gsettings({QStringLiteral("set"), QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"),
               QStringLiteral("prefer-dark")});
    EXPECT_TRUE(test::waitUntil([&] { return appearance.darkMode(); }));
}

TEST_F(GSettingsAppearanceTest, AMissingSchemaReadsLightAndWritesNothing)
{
    QTemporaryDir emptySchemas;
    GSettingsAppearance appearance(noBus(), emptySchemas.path(), keyfile);
    appearance.setDarkMode(true); // GLib would end the process on a missing schema
    EXPECT_FALSE(appearance.darkMode());
    EXPECT_FALSE(QFile::exists(keyfile));
}

// The desktop portal, when it answers, decides; GSettings is asked only without it.
TEST_F(GSettingsAppearanceTest, ThePortalAnswerComesFirst)
{
    test::PrivateBus bus;
    if (!bus.start())
        GTEST_SKIP() << "no dbus-daemon here";
    const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    test::DbusMock portal(bus, service,
                          {QStringLiteral("--session"), service, QStringLiteral("/org/freedesktop/portal/desktop"),
                           QStringLiteral("org.freedesktop.portal.Settings")});
    if (!portal.start())
        GTEST_SKIP() << "python3-dbusmock cannot run here";
    auto answer = [&](int scheme) {
        // Like the portal, the value comes wrapped in a second variant.
        const QDBusMessage added = portal.call(
            QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.DBus.Mock"),
            QStringLiteral("AddMethod"),
            {QString(), QStringLiteral("Read"), QStringLiteral("ss"), QStringLiteral("v"),
             QStringLiteral("ret = dbus.UInt32(%1, variant_level=2)").arg(scheme)});
        ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
    };
    GSettingsAppearance appearance(bus.connect(QStringLiteral("appearance")), QString(), keyfile);
    appearance.setDarkMode(true); // GSettings says dark...
    answer(2);
    EXPECT_FALSE(appearance.darkMode()); // ...the portal says light
    answer(1);
    appearance.setDarkMode(false);
    EXPECT_TRUE(appearance.darkMode());
    const auto reads = portal.calls(QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("Read"));
    ASSERT_FALSE(reads.isEmpty());
    EXPECT_EQ(reads.first(), (QVariantList{QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme")}));
}

} // namespace
} // namespace kest
