/*
 * Checks the menu that MenuContent builds over a server. A test puts a state into the ShellServer
 * fixture through the server's setters and reads the result back from the QMenu, either as texts
 * or as actions. Some tests change the server after the MenuContent is built, so the menu has to
 * follow the server rather than keep the state it started with. What an item does is seen through
 * the callbacks handed to MenuContent.
 */
#include "app/menu_content.h"
#include "shell_fixture.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace kest {
namespace {

using test::menuTexts;
using test::ShellServer;

struct LinkState {
    const char *name;
    qint64 clients;
    bool paired;
    bool failed;
    const char *status;
};

// The rows pin down which state wins: a connected client beats a failed code, and a failed code
// beats searching. With clients 1 and failed true the status is still "아이패드 연결됨"; with clients 0
// the same flags give the wrong-code text.
const LinkState linkStates[] = {
    {"connected after a failed code", 1, true, true, "아이패드 연결됨"},
    {"wrong code", 0, true, true, "연결 코드가 맞지 않아요"},
    {"searching", 0, true, false, "아이패드 찾는 중"},
    {"no code", 0, false, false, "연결 코드를 넣어 주세요"},
};

// Bookmarks that cannot be read add nothing: Linux has no permission to set.
TEST(ShellMenu, StatusItemsAndDividersForEveryLinkStateAndReadability)
{
    for (const LinkState &state : linkStates) {
        for (const bool readable : {false, true}) {
            ShellServer server;
            server->setClients(state.clients);
            if (state.paired)
                server->setPairingKey(QByteArray(32, 'k'));
            server->setPairFailed(state.failed);
            server->setChromeReadable(readable);
            MenuContent content(*server, {});

            // The list is the same for both values of readable, so an extra item for unreadable
            // bookmarks would fail here.
            const QStringList expected{QString::fromUtf8(state.status), QStringLiteral("설정…"),
                                       QStringLiteral("---"),           QStringLiteral("NAS 연결하기…"),
                                       QStringLiteral("---"),           QStringLiteral("종료")};
            const QStringList texts = menuTexts(*content.menu());
            EXPECT_EQ(texts, expected) << state.name << (readable ? " readable" : " unreadable");
            EXPECT_FALSE(content.menu()->actions().first()->isEnabled());
        }
    }
}

TEST(ShellMenu, VersionNoticeWinsEvenWithTabletsConnectedAndFollowsTheServer)
{
    ShellServer server;
    // With clients connected the first item has a text of its own, so the notice below must
    // replace it, not fill a gap.
    server->setClients(2);
    MenuContent content(*server, {});
    EXPECT_EQ(menuTexts(*content.menu()).first(), QStringLiteral("아이패드 연결됨"));

    server->setVersionProblem(QStringLiteral("Kestovar Helper를 업데이트해 주세요"));
    EXPECT_EQ(menuTexts(*content.menu()).first(), QStringLiteral("Kestovar Helper를 업데이트해 주세요"));
    server->setVersionProblem(std::nullopt);
    EXPECT_EQ(menuTexts(*content.menu()).first(), QStringLiteral("아이패드 연결됨"));
}

TEST(ShellMenu, NewVersionItemOpensTheSupportPage)
{
    ShellServer server;
    int opened = 0;
    MenuContent content(*server, {.openSupportPage = [&opened] { ++opened; }});
    server->setNewVersion(QStringLiteral("1.4.2"));

    // Taken after setNewVersion, so the list includes the new item, which sits directly below the
    // status.
    const QList<QAction *> actions = content.menu()->actions();
    ASSERT_GE(actions.size(), 2);
    EXPECT_EQ(actions[1]->text(), QStringLiteral("새 버전 1.4.2 받기…"));
    actions[1]->trigger();
    EXPECT_EQ(opened, 1);
}

TEST(ShellMenu, NASItemNamesTheSettingsOnlyWithAddressAndUser)
{
    ShellServer configured(test::configureNAS);
    MenuContent content(*configured, {});
    EXPECT_TRUE(menuTexts(*content.menu()).contains(QStringLiteral("NAS 연결 설정…")));

    // A user name without an address still counts as not connected, so the item keeps the connect
    // text.
    ShellServer userOnly([](test::FakeServerPlatform &fakes) {
        fakes.preferences->setValue(QStringLiteral("nasUser"), QStringLiteral("tester"));
    });
    MenuContent other(*userOnly, {});
    EXPECT_TRUE(menuTexts(*other.menu()).contains(QStringLiteral("NAS 연결하기…")));
}

TEST(ShellMenu, ItemsRunTheirActions)
{
    ShellServer server;
    server->setChromeReadable(false);
    QStringList ran;
    MenuContent content(*server, {
                                     .openSettings = [&ran] { ran << "settings"; },
                                     .openNASWindow = [&ran] { ran << "nas"; },
                                     .quit = [&ran] { ran << "quit"; },
                                 });
    // The loop also triggers the disabled status item, which must add nothing to the list.
    for (QAction *action : content.menu()->actions())
        if (!action->isSeparator())
            action->trigger();
    EXPECT_EQ(ran, (QStringList{"settings", "nas", "quit"}));
}

} // namespace
} // namespace kest
