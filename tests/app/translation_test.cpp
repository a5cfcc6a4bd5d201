/*
 * Checks which menu and window texts change once a translation is installed. The first test
 * compiles a .ts file with lrelease into a temporary folder, installs it and builds the menu; the
 * second installs from an empty folder, gets null and sees the Korean text. An installed
 * translator works for the whole application, so the first test has to take its own out again.
 */
#include "app/menu_content.h"
#include "app/translations.h"
#include "app/window_makers.h"
#include "shell_fixture.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

namespace kest {
namespace {

// A translation built by the Qt tools replaces the texts it knows; the others, and the
// settings window's fixed title, stay as written.
TEST(ShellTranslation, InstalledTranslationReplacesKnownTextsOnly)
{
    // A failed CMake search leaves a value ending in NOTFOUND, so that and an empty path both skip
    // the test.
    if (QStringLiteral(KEST_LRELEASE).isEmpty() || QStringLiteral(KEST_LRELEASE).endsWith(QLatin1String("NOTFOUND")))
        GTEST_SKIP() << "the Qt translation tools are not installed";
    QTemporaryDir folder;
    QProcess release;
    release.start(QStringLiteral(KEST_LRELEASE),
                  {QStringLiteral(KEST_APP_TEST_DATA "/kestovar_en.ts"), QStringLiteral("-qm"),
                   folder.filePath(QStringLiteral("kestovar_en.qm"))});
    ASSERT_TRUE(release.waitForFinished(30000));
    ASSERT_EQ(release.exitCode(), 0) << release.readAllStandardError().toStdString();

    // A default-constructed QLocale copies the current default, which is put back right after the
    // installation so that later code keeps it.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTranslator *translator = installTranslations(folder.path());
    QLocale::setDefault(before);
    ASSERT_NE(translator, nullptr);

    test::ShellServer server;
    MenuContent content(*server, {});
    const QStringList texts = test::menuTexts(*content.menu());
    EXPECT_EQ(texts.first(), QStringLiteral("Enter the pairing code"));
    EXPECT_EQ(texts.last(), QStringLiteral("Quit"));
    // The translation does not replace this text, so it stays in Korean among the English ones.
    EXPECT_TRUE(texts.contains(QStringLiteral("설정…")));
    // The new version's item is one text, so a language can put the version where it goes.
    server->setNewVersion(QStringLiteral("1.4.2"));
    EXPECT_EQ(test::menuTexts(*content.menu()).value(1), QStringLiteral("Get version 1.4.2…"));
    WindowMakers windows(*server, {}, {});
    windows.showHelperSettings();
    EXPECT_EQ(windows.settingsWindow()->windowTitle(), QStringLiteral("Kestovar Helper"));

    // Left installed, it would turn the last menu item of the next test from Korean into "Quit".
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

TEST(ShellTranslation, WithoutATranslationTextsAreShownAsWritten)
{
    QTemporaryDir empty;
    EXPECT_EQ(installTranslations(empty.path()), nullptr);
    test::ShellServer server;
    MenuContent content(*server, {});
    EXPECT_EQ(test::menuTexts(*content.menu()).last(), QStringLiteral("종료"));
}

} // namespace
} // namespace kest
