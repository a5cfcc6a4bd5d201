#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QMenu;

namespace kest {

class Server;

// What the menu's items do; the shell fills them in, tests record them.
struct MenuActions {
    std::function<void()> openSupportPage;
    std::function<void()> openSettings;
    std::function<void()> openNASWindow;
    std::function<void()> quit;
};

// The tray menu: a status line, the new-version item, settings, the NAS window and quit.
// Rebuilt whenever one of the server fields it shows changes.
class MenuContent : public QObject {
    Q_OBJECT
public:
    MenuContent(Server &server, MenuActions actions, QObject *parent = nullptr);
    ~MenuContent() override;

    // The status line: the version notice, else the link state.
    static QString statusText(const Server &server);

    QMenu *menu() const { return menu_.get(); }
    void rebuild();

private:
    Server &server_;
    MenuActions actions_;
    std::unique_ptr<QMenu> menu_;
};

} // namespace kest
