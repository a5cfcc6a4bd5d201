/*
 * Sends open requests through the server's dispatch and checks them against its lists of apps and
 * bookmarks. An app request passes the list, then the lookup among installed apps, then the
 * opening itself, and the first step that fails supplies the reason in the reply. An address is
 * compared with the bookmarks held at that moment and gets no reply either way.
 */
#include "dispatch_rig.h"

#include <gtest/gtest.h>

using namespace kest;
using namespace kest::test;

namespace {

AppInfo listedApp(const QString &bundleID)
{
    AppInfo app;
    app.bundleID = bundleID;
    app.name = bundleID;
    return app;
}

// The fake workspace holds this entry, so the path need not exist on the machine running the test.
InstalledApp installed(const QString &bundleID)
{
    InstalledApp app;
    app.bundleID = bundleID;
    app.location = QStringLiteral("/usr/share/applications/") + bundleID + QStringLiteral(".desktop");
    return app;
}

// openApp is always answered: refused unless listed, missing when the desktop no longer
// has it, else the outcome of opening it, carried back from the workspace's thread.
TEST(AllowLists, OpenAppAnswersEachOutcome)
{
    // `openError` is both what the fake workspace reports and, where set, the reason expected in
    // the reply; left empty, opening succeeds.
    struct Case {
        const char *name;
        QString asked;
        bool listed;
        bool present;
        std::optional<QString> openError;
        msg::Result expected;
    };
    const Case cases[] = {
        {"not listed", QStringLiteral("org.gnome.Calculator"), false, true, {},
         {false, QStringLiteral("허용 목록에 없는 앱")}},
        {"listed, then deleted", QStringLiteral("org.gnome.Calculator"), true, false, {},
         {false, QStringLiteral("앱을 찾을 수 없음")}},
        {"opened", QStringLiteral("org.gnome.Calculator"), true, true, {}, {true, std::nullopt}},
        {"failed to start", QStringLiteral("org.gnome.Calculator"), true, true, QStringLiteral("No such file"),
         {false, QStringLiteral("No such file")}},
        {"case differs", QStringLiteral("org.gnome.calculator"), true, true, {},
         {false, QStringLiteral("허용 목록에 없는 앱")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so that lists, replies and opened apps do not carry over.
        DispatchRig rig;
        if (c.listed)
            rig.server->setApps({listedApp(QStringLiteral("org.gnome.Calculator"))});
        if (c.present)
            rig.fakes.workspace->setInstalled({installed(QStringLiteral("org.gnome.Calculator"))});
        rig.fakes.workspace->setOpenError(c.openError);

        rig.serve(msg::OpenApp{c.asked});
        // The outcome of opening comes back from another thread, so the reply may not be there
        // when serve returns.
        ASSERT_TRUE(waitUntil([&] { return !rig.replies().isEmpty(); }));
        const QList<msg::Result> results = rig.repliesOf<msg::Result>();
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(results[0].ok, c.expected.ok);
        EXPECT_EQ(results[0].reason, c.expected.reason);
        // The workspace is reached in the "opened" and "failed to start" cases, giving 1; a
        // request refused by the list or not found must leave it at 0.
        EXPECT_EQ(rig.fakes.workspace->opened.size(), c.expected.ok || c.openError ? 1 : 0);
    }
}

Bookmark page(const QString &url)
{
    Bookmark b;
    b.name = url;
    b.url = url;
    return b;
}

// Only an address of the bookmarks served now opens; one dropped by the last refresh, or
// one that merely resembles a listed address, does nothing.
TEST(AllowLists, OpenURLOnlyForAnAddressOfTheCurrentBookmarks)
{
    DispatchRig rig;
    Bookmark folder;
    folder.name = QStringLiteral("folder");
    // A page inside a folder, so the first request passes only if the search goes down into
    // children.
    folder.children = QList<Bookmark>{page(QStringLiteral("https://deep.example/"))};
    rig.server->setBookmarks({page(QStringLiteral("https://old.example/")), folder});
    rig.serve(msg::OpenURL{QStringLiteral("https://deep.example/")});
    // Replaces the whole tree, so the deep address that has just opened is refused when asked for
    // again.
    rig.server->setBookmarks({page(QStringLiteral("https://new.example/"))});

    // The match is exact: a missing final slash or an added space is enough for refusal, and of
    // these five only the last opens.
    for (const char *address : {"https://old.example/", "https://new.example", "https://new.example/ ",
                                "https://deep.example/", "https://new.example/"})
        rig.serve(msg::OpenURL{QString::fromLatin1(address)});
    EXPECT_EQ(rig.fakes.bookmarks->opened(),
              (QStringList{QStringLiteral("https://deep.example/"), QStringLiteral("https://new.example/")}));
    EXPECT_TRUE(rig.replies().isEmpty());
}

} // namespace
