/*
 * Checks how browser identifiers are mapped to desktop entries, which entries count as installed,
 * and how the address reaches the launched program. The entries run a recorder, so a test can
 * compare the exact arguments received.
 */
#include "fakes/recording_browser_entry.h"
#include "platform/linux/desktop_entry_launcher.h"

#include <gtest/gtest.h>

namespace kest {
namespace {

using Fixture = RecordingBrowserEntry;

TEST(DesktopEntryLauncher, LaunchesTheEntryWithTheAddressAsOneArgument)
{
    Fixture f;
    f.writeEntry("[Desktop Entry]\nType=Application\nName=Google Chrome\nExec=" + f.recorder().toUtf8()
                 + " --new-window %U\n");
    // The entry is not in the first folder, so the lookup has to go on to the second.
    DesktopEntryLauncher launcher({f.root.filePath("empty"), f.apps});
    ASSERT_TRUE(launcher.isInstalled("com.google.Chrome"));
    // Spaces, quotes, percent escapes and shell syntax must all arrive unchanged in one argument.
    // A shell or a second round of splitting or expansion would alter them.
    const QString address = "https://example.com/a%20b?q=%24(id)&x=`id`;y='1' \"2\" $HOME\\n";
    ASSERT_TRUE(launcher.launch("com.google.Chrome", address));

    const auto runs = f.recorded(1);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first(), (QList<QByteArray>{"--new-window", address.toUtf8()}));
}

TEST(DesktopEntryLauncher, OnlyKnownIdentifiersWithAUsableEntryCount)
{
    Fixture f;
    DesktopEntryLauncher launcher({f.apps});
    EXPECT_FALSE(launcher.isInstalled("com.apple.Safari"));
    EXPECT_FALSE(launcher.launch("com.apple.Safari", "https://a.example/"));
    // The name of the desktop file is not itself an accepted identifier.
    EXPECT_FALSE(launcher.isInstalled("google-chrome"));

    // Three entries that are unusable for different reasons: hidden, a program that does not
    // exist, and a link instead of an application.
    f.writeEntry("[Desktop Entry]\nType=Application\nName=Chrome\nHidden=true\nExec=/bin/true %U\n");
    EXPECT_FALSE(launcher.isInstalled("com.google.Chrome"));
    f.writeEntry("[Desktop Entry]\nType=Application\nName=Chrome\nExec=/nonexistent/kest-chrome %U\n");
    EXPECT_FALSE(launcher.isInstalled("com.google.Chrome"));
    f.writeEntry("[Desktop Entry]\nType=Link\nName=Chrome\nURL=https://a.example/\n");
    EXPECT_FALSE(launcher.isInstalled("com.google.Chrome"));
    EXPECT_FALSE(launcher.launch("com.google.Chrome", "https://a.example/"));

    DesktopEntryLauncher nowhere({f.root.filePath("missing")});
    EXPECT_FALSE(nowhere.isInstalled("com.google.Chrome"));
    EXPECT_FALSE(nowhere.launch("com.google.Chrome", "https://a.example/"));
    EXPECT_TRUE(f.recorded(0).isEmpty());
}

TEST(DesktopEntryLauncher, TheFirstFolderHoldingTheEntryDecides)
{
    Fixture f;
    const QString user = f.root.filePath("user");
    QDir().mkpath(user);
    Fixture::writeFile(user + "/google-chrome.desktop", "[Desktop Entry]\nType=Application\nName=C\nHidden=true\n");
    // The hidden entry in the first folder masks the usable one behind it; with the folders
    // swapped, the usable one is found first.
    EXPECT_FALSE(DesktopEntryLauncher({user, f.apps}).isInstalled("com.google.Chrome"));
    EXPECT_TRUE(DesktopEntryLauncher({f.apps, user}).isInstalled("com.google.Chrome"));
}

} // namespace
} // namespace kest
