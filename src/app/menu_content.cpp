/*
 * Fills one tray menu from the server's state and replaces its items when that state changes. The
 * constructor ties the change signals of the server and its NAS source to rebuild, then calls it
 * once for the first filling. The QMenu object itself stays the same throughout, so a pointer from
 * menu() remains valid for as long as this object lives.
 */
#include "app/menu_content.h"

#include "app/ui_text.h"
#include "nas/nas_source.h"
#include "server/server.h"

#include <QMenu>

namespace kest {

MenuContent::MenuContent(Server &server, MenuActions actions, QObject *parent)
    : QObject(parent)
    , server_(server)
    , actions_(std::move(actions))
    , menu_(std::make_unique<QMenu>())
{
    // The braced list needs a single element type, so a signal with another signature must be
    // connected separately, as the two NAS ones are.
    for (auto changed : {&Server::versionProblemChanged, &Server::clientsChanged, &Server::pairingKeyChanged,
                         &Server::pairFailedChanged, &Server::newVersionChanged})
        connect(&server_, changed, this, &MenuContent::rebuild);
    connect(&server_.nas(), &NASSource::hostChanged, this, &MenuContent::rebuild);
    connect(&server_.nas(), &NASSource::userChanged, this, &MenuContent::rebuild);
    rebuild();
}

MenuContent::~MenuContent() = default;

QString MenuContent::statusText(const Server &server)
{
    // The first match wins: a version problem hides even a live connection, and a failed pairing
    // must be tested before the plain paired case, which would otherwise cover it.
    if (server.versionProblem())
        return *server.versionProblem();
    if (server.clients() > 0)
        return uiText("아이패드 연결됨");
    if (server.paired() && server.pairFailed())
        return uiText("연결 코드가 맞지 않아요");
    if (server.paired())
        return uiText("아이패드 찾는 중");
    return uiText("연결 코드를 넣어 주세요");
}

void MenuContent::rebuild()
{
    QMenu &menu = *menu_;
    // Also deletes the old actions, which the menu owns, and their connections with them.
    menu.clear();
    const auto item = [&menu](const QString &text, const std::function<void()> &action) {
        QAction *added = menu.addAction(text);
        // An empty action leaves the item without effect, since calling an empty std::function
        // throws.
        if (action)
            QObject::connect(added, &QAction::triggered, added, [action] { action(); });
    };

    menu.addAction(statusText(server_))->setEnabled(false);
    if (const std::optional<QString> &version = server_.newVersion())
        item(uiText("새 버전 %1 받기…").arg(*version), actions_.openSupportPage);
    item(uiText("설정…"), actions_.openSettings);
    menu.addSeparator();
    // Bookmarks that cannot be read get no item: there is no permission to give on Linux
    // (the browser has not run yet, or its folder is not the user's to read).
    item(server_.nas().configured() ? uiText("NAS 연결 설정…") : uiText("NAS 연결하기…"), actions_.openNASWindow);
    menu.addSeparator();
    item(uiText("종료"), actions_.quit);
}

} // namespace kest
