/*
 * Exercises the settings window, the pairing window and the NAS form as a user would, by typing,
 * clicking and choosing, and checks both the widgets and the server behind them. Widgets are found
 * by object name, so those names are part of what the tests rely on. Pairing and password storage
 * finish off the main thread, so their results are awaited with waitUntil, while field clearing
 * and dismissal are checked straight after the input. Changes made on the server must show in a
 * window that is already built.
 */
#include "app/form_parts.h"
#include "app/helper_settings.h"
#include "app/nas_settings.h"
#include "app/pair_settings.h"
#include "app/widgets/symbol.h"
#include "nas/nas_source.h"
#include "shell_fixture.h"
#include "support/wait.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kest {
namespace {

using test::ShellServer;

// Finds a widget by object name and type together, so a widget of another class under the same
// name does not match. Though the view is const, the widget comes back mutable, because the tests
// type into it and click it.
template<class T>
T &child(const QWidget &view, const char *name)
{
    T *found = view.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return *found;
}

TEST(ShellSettings, CodeFieldEnablesConnectOnlyAtEightCharactersAndPairsWithTheTypedText)
{
    ShellServer server;
    HelperSettings view(*server, {});
    auto &code = child<QLineEdit>(view, "code");
    auto &connect = child<QPushButton>(view, "connect");

    // The hyphen does not count: "ABCD-EFG" holds seven characters, one short. Return must then
    // neither pair nor clear what was typed.
    QTest::keyClicks(&code, QStringLiteral("ABCD-EFG"));
    EXPECT_FALSE(connect.isEnabled());
    QTest::keyClick(&code, Qt::Key_Return);
    EXPECT_FALSE(server->paired());
    EXPECT_EQ(code.text(), QStringLiteral("ABCD-EFG"));

    code.clear();
    // Lower case and a space are accepted and rewritten to the "ABCD-EFGH" form, which holds the
    // eight characters needed.
    QTest::keyClicks(&code, QStringLiteral("abcd efgh"));
    EXPECT_EQ(code.text(), QStringLiteral("ABCD-EFGH"));
    EXPECT_TRUE(connect.isEnabled());
    // In this window connect is one control among several and is not the default button; in the
    // pairing window below it is.
    EXPECT_FALSE(connect.isDefault());
    QTest::mouseClick(&connect, Qt::LeftButton);
    // The key comes once the keychain and the derivation, off the main thread, are done.
    ASSERT_TRUE(test::waitUntil([&] { return server->paired(); }));
    EXPECT_EQ(code.text(), QString());
    // Nothing of the code is left to undo back into the field.
    EXPECT_FALSE(code.isUndoAvailable());
    EXPECT_EQ(code.placeholderText(), QStringLiteral("저장됨 (바꿀 때만 입력)"));
}

TEST(ShellSettings, ReturnInTheSettingsCodeFieldPairsAndTheWindowStays)
{
    ShellServer server;
    HelperSettings view(*server, {});
    view.show();
    auto &code = child<QLineEdit>(view, "code");
    QTest::keyClicks(&code, QStringLiteral("wxyz-2345"));
    // Return has to submit from the field itself, as connect is not the default button here.
    QTest::keyClick(&code, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return server->paired(); }));
    EXPECT_TRUE(code.text().isEmpty());
    EXPECT_TRUE(view.isVisible());
}

TEST(ShellSettings, PairingWindowPairsThenDismisses)
{
    ShellServer server;
    int dismissed = 0;
    PairSettings view(*server, [&dismissed] { ++dismissed; });
    auto &code = child<QLineEdit>(view, "code");
    auto &connect = child<QPushButton>(view, "connect");
    EXPECT_TRUE(connect.isDefault());
    // Ten characters are typed; the field keeps the first eight and drops "jk".
    QTest::keyClicks(&code, QStringLiteral("abcdefghjk"));
    EXPECT_EQ(code.text(), QStringLiteral("ABCD-EFGH"));
    QTest::keyClick(&code, Qt::Key_Return);
    // The field is emptied and the window dismissed without waiting for the key, which arrives
    // later; hence the wait for paired() comes last.
    EXPECT_TRUE(code.text().isEmpty());
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(test::waitUntil([&] { return server->paired(); }));
}

TEST(ShellSettings, PairingStatusTextsAreTheWindowsOwn)
{
    ShellServer server;
    HelperSettings view(*server, {});
    // The states below are added without undoing the earlier ones, so the test also fixes their
    // order: a failed code beats searching, and a connected client beats the failed code although
    // that flag is still set.
    auto &status = child<StatusLabel>(view, "pairStatus");
    EXPECT_EQ(status.text(), QStringLiteral("연결 코드를 넣어 주세요"));
    server->setPairingKey(QByteArray(32, 'k'));
    EXPECT_EQ(status.text(), QStringLiteral("찾는 중"));
    server->setPairFailed(true);
    EXPECT_EQ(status.text(), QStringLiteral("연결 코드가 맞지 않아요"));
    // The literal colour is compared as well as tint::orange(), so changing the shared constant
    // fails here too.
    EXPECT_EQ(status.color(), QColor(0xff, 0x95, 0x00)) << "the one orange of the windows and the wizard";
    EXPECT_EQ(status.color(), tint::orange());
    server->setClients(1);
    EXPECT_EQ(status.text(), QStringLiteral("연결됨"));
    EXPECT_EQ(status.symbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(status.color(), QColor(0x34, 0xc7, 0x59)) << "the one green of the windows";
}

// Where the icon lives on this desktop, and how to get the window without it.
TEST(ShellSettings, TheMissingIconNoteSpeaksOfTheTrayAndTheAppMenu)
{
    ShellServer server;
    HelperSettings view(*server, {});
    QStringList notes;
    // The texts of all labels are collected, so the test depends on the note's wording and not on
    // an object name.
    for (const QLabel *label : view.findChildren<QLabel *>())
        notes.append(label->text());
    EXPECT_TRUE(notes.contains(QStringLiteral("트레이에 아이콘이 안 보이면: 데스크톱의 시스템 트레이를 켜 주세요(GNOME은 "
                                              "AppIndicator 확장). 아이콘이 없어도 앱 메뉴에서 이 앱을 다시 열면 이 창이 떠요.")))
        << notes.join(u'\n').toStdString();
}

// Linux has no permission to give for the browser's files: a note says what to check, and
// no button leads to settings that do not exist.
TEST(ShellSettings, UnreadableBookmarksShowTheLinuxNoteAndNoPermissionButton)
{
    ShellServer server;
    server->setChromeReadable(false);
    HelperSettings view(*server, {});
    // isVisible() is false for a child of a window that is not shown, so the visibility checks
    // below need this.
    view.show();
    const QLabel *found = view.findChild<QLabel *>(QStringLiteral("unreadableNote"));
    ASSERT_NE(found, nullptr);
    const QLabel &note = *found;
    EXPECT_EQ(note.text(), QStringLiteral("브라우저의 즐겨찾기 파일을 읽을 수 없어요. 브라우저를 한 번 실행했는지, 이 사용자가 그 "
                                          "폴더를 읽을 수 있는지 확인해 주세요."));
    EXPECT_TRUE(note.isVisible());
    QStringList buttons;
    for (const QPushButton *button : view.findChildren<QPushButton *>())
        buttons.append(button->text());
    EXPECT_FALSE(buttons.contains(QStringLiteral("즐겨찾기 권한 설정…"))) << buttons.join(u'|').toStdString();
    for (const QLabel *label : view.findChildren<QLabel *>())
        EXPECT_FALSE(label->text().contains(QStringLiteral("전체 디스크 접근 권한"))) << label->text().toStdString();

    // The same label is hidden and shown again while the window stays open, so the reference taken
    // above must stay valid through the redraws.
    server->setChromeReadable(true);
    EXPECT_FALSE(note.isVisible());
    server->setChromeReadable(false);
    EXPECT_TRUE(note.isVisible());
}

TEST(ShellSettings, TwoStepCodeCountsNumericCharactersOfAnyScript)
{
    struct Case {
        const char *typed;
        bool accepted;
    };
    // Digits are counted and other characters skipped: "12 34 56" has six and passes, "12a34b5" is
    // seven characters long but has five digits and does not.
    const Case cases[] = {
        {"12 34 56", true}, {"12345", false}, {"123456", true}, {"12a34b5", false},
        {"١٢٣٤٥٦", true}, // Arabic-Indic digits
        {"", false},
    };
    ShellServer server;
    HelperSettings view(*server, {});
    auto &otp = child<QLineEdit>(view, "otp");
    auto &confirm = child<QPushButton>(view, "confirm");
    // One view serves all the cases, so the button has to switch off again after an accepted code
    // as well as on.
    for (const Case &c : cases) {
        otp.setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(confirm.isEnabled(), c.accepted) << c.typed;
    }
}

TEST(ShellSettings, BrowserPickerListsOnlyInstalledBrowsersAndWritesTheChoice)
{
    ShellServer server;
    // Installed before the window is built, so the first fill already has two rows: "안 가져옴" and
    // Chrome.
    server.fakes.bookmarks->setInstalled({Browser::chrome});
    HelperSettings view(*server, {});
    view.show();
    auto &picker = child<QComboBox>(view, "browsers");
    ASSERT_EQ(picker.count(), 2);
    EXPECT_EQ(picker.itemText(0), QStringLiteral("안 가져옴"));
    EXPECT_EQ(picker.itemText(1), QStringLiteral("Chrome"));

    // setCurrentIndex() does not emit activated, which QComboBox keeps for a choice by the user,
    // so the signal is sent by hand.
    picker.setCurrentIndex(1);
    emit picker.activated(1);
    ASSERT_TRUE(server->bookmarkBrowser().has_value());
    EXPECT_EQ(*server->bookmarkBrowser(), Browser::chrome);

    // Safari goes in above Chrome and moves it from row 1 to row 2. The selection must follow the
    // browser, not the row number.
    server.fakes.bookmarks->setInstalled({Browser::safari, Browser::chrome});
    view.refresh();
    ASSERT_EQ(picker.count(), 3);
    EXPECT_EQ(picker.itemText(1), QStringLiteral("Safari"));
    EXPECT_EQ(picker.currentIndex(), 2);
    // Row 0 is the choice of no browser and clears the stored one.
    emit picker.activated(0);
    EXPECT_FALSE(server->bookmarkBrowser().has_value());
}

// The window is redrawn at every server and NAS change; the list being chosen from stays
// open with the user's place in it, and it changes only when the installed browsers do.
TEST(ShellSettings, BrowserPickerIsRefilledOnlyWhenTheInstalledBrowsersChange)
{
    ShellServer server;
    server.fakes.bookmarks->setInstalled({Browser::safari, Browser::chrome});
    HelperSettings view(*server, {});
    view.show();
    auto &picker = child<QComboBox>(view, "browsers");
    // Refilling a combo box takes its old rows out, so a count of zero shows that the list was
    // left alone.
    QSignalSpy removed(picker.model(), &QAbstractItemModel::rowsRemoved);
    picker.showPopup();
    ASSERT_TRUE(picker.view()->isVisible());
    picker.view()->setCurrentIndex(picker.model()->index(2, 0)); // the user moves to "Chrome"

    // Three different changes, two on the server and one on the NAS settings, each a reason to
    // redraw while the popup is open.
    server->setClients(1);
    server->setPairFailed(true);
    server->nas().save(QStringLiteral("127.0.0.1:9"), QStringLiteral("tester"), QString());
    EXPECT_EQ(removed.count(), 0);
    EXPECT_TRUE(picker.view()->isVisible());
    EXPECT_EQ(picker.view()->currentIndex().row(), 2);
    picker.hidePopup();

    // No refresh() is called here: the window must pick up the new choice from the server by
    // itself.
    server->setBookmarkBrowser(Browser::chrome);
    EXPECT_EQ(picker.currentIndex(), 2) << "the choice made elsewhere is shown";
    // Without Safari, Chrome moves from row 2 to row 1, and the selection has to move with it.
    server.fakes.bookmarks->setInstalled({Browser::chrome});
    view.refresh();
    ASSERT_EQ(picker.count(), 2);
    EXPECT_EQ(picker.itemText(1), QStringLiteral("Chrome"));
    EXPECT_EQ(picker.currentIndex(), 1) << "a refill keeps the choice";
}

TEST(ShellSettings, NASSectionFollowsTheMonitor)
{
    // With no NAS set up the button offers to connect; the configured server below gets the
    // settings text instead.
    ShellServer plain;
    HelperSettings unconfigured(*plain, {});
    EXPECT_EQ(child<QPushButton>(unconfigured, "nasButton").text(), QStringLiteral("NAS 연결하기…"));

    ShellServer server(test::configureNAS);
    HelperSettings view(*server, {});
    view.show();
    EXPECT_EQ(child<QPushButton>(view, "nasButton").text(), QStringLiteral("NAS 연결 설정…"));
    auto &status = child<StatusLabel>(view, "nasStatus");
    EXPECT_TRUE(status.isVisible());
    // The first refresh is under way and has not come back: nothing has run the event loop.
    ASSERT_FALSE(server->nas().info().has_value());
    EXPECT_EQ(status.text(), QStringLiteral("확인 중"));
    // Nothing answers on that port: the failure text is shown as the monitor wrote it.
    ASSERT_TRUE(test::waitUntil([&] { return server->nas().info().has_value(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(server->nas().info()->error.has_value());
    EXPECT_EQ(status.text(), *server->nas().info()->error);
    EXPECT_EQ(status.symbol(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(status.color(), tint::orange());
}

TEST(ShellSettings, NASFormCopiesTheSettingsAndNeverShowsTheStoredPassword)
{
    // The password is stored under the user name that the form will show, "tester", so the lookup
    // for that name finds it.
    ShellServer server([](test::FakeServerPlatform &fakes) {
        test::configureNAS(fakes);
        fakes.secrets->put(QStringLiteral("nas-password"), QStringLiteral("tester"), "stored-secret");
    });
    int dismissed = 0;
    NASSettings view(server->nas(), [&dismissed] { ++dismissed; });
    view.show();
    auto &host = child<QLineEdit>(view, "host");
    auto &user = child<QLineEdit>(view, "user");
    auto &password = child<QLineEdit>(view, "password");
    auto &save = child<QPushButton>(view, "save");
    EXPECT_EQ(host.text(), QStringLiteral("127.0.0.1:9"));
    EXPECT_EQ(user.text(), QStringLiteral("tester"));
    EXPECT_TRUE(password.text().isEmpty());
    EXPECT_EQ(password.echoMode(), QLineEdit::Password);
    // The field stays empty and the placeholder alone tells that a password is stored. It is
    // awaited because the lookup may finish after the form is built.
    ASSERT_TRUE(test::waitUntil([&] { return password.placeholderText() == QStringLiteral("저장됨 (바꿀 때만 입력)"); }));

    // The prompt follows the typed user name.
    user.setText(QStringLiteral("other"));
    ASSERT_TRUE(test::waitUntil([&] { return password.placeholderText().isEmpty(); }));
    user.setText(QStringLiteral("tester"));
    ASSERT_TRUE(test::waitUntil([&] { return !password.placeholderText().isEmpty(); }));

    // Spaces count as filled; an empty field does not.
    host.setText(QString());
    EXPECT_FALSE(save.isEnabled());
    host.setText(QStringLiteral("  "));
    EXPECT_TRUE(save.isEnabled());
    // The port differs from the configured 9, so the host check after saving cannot pass on the
    // old value.
    host.setText(QStringLiteral("127.0.0.1:10"));

    // The trailing space belongs to the password: it must reach the store untrimmed, as the
    // comparison with "new secret " checks.
    QTest::keyClicks(&password, QStringLiteral("new secret "));
    QTest::mouseClick(&save, Qt::LeftButton);
    // The address is in place as soon as the click returns, while the password is written later
    // and has to be awaited.
    EXPECT_EQ(server->nas().host(), QStringLiteral("127.0.0.1:10"));
    EXPECT_TRUE(test::waitUntil([&] {
        return server.fakes.secrets->value(QStringLiteral("nas-password"), QStringLiteral("tester")) == "new secret ";
    }));
    EXPECT_TRUE(password.text().isEmpty());
    EXPECT_FALSE(password.isUndoAvailable());
    EXPECT_EQ(dismissed, 1);
    // Both the stored "stored-secret" and the typed "new secret " contain this word, so one search
    // over the line edits covers both.
    for (const QLineEdit *field : view.findChildren<QLineEdit *>())
        EXPECT_FALSE(field->text().contains(QStringLiteral("secret")));
}

TEST(ShellSettings, NASFormForgetsATypedPasswordWhenHidden)
{
    ShellServer server;
    NASSettings view(server->nas(), {});
    view.show();
    auto &password = child<QLineEdit>(view, "password");
    QTest::keyClicks(&password, QStringLiteral("typed"));
    // Hidden without saving. An empty field is not enough: QLineEdit::clear() can be undone, which
    // would bring the password back, so the undo history must be gone as well.
    view.hide();
    EXPECT_TRUE(password.text().isEmpty());
    EXPECT_FALSE(password.isUndoAvailable());
}

} // namespace
} // namespace kest
