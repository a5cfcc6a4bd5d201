#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace kest {

class BookmarkAccess;
class PendingWait;
class Server;
class SymbolLabel;
class Waits;

// The small window that waits for the browser's bookmark file (it appears once the browser
// has run), 400 wide. While shown it forces a bookmark read every 2 s until the bookmarks
// are readable, then shows its done state for 3 s and calls `close`. Hiding or destroying
// it ends the loop without calling `close`, so an old guide never closes a newer window.
class PermissionGuide : public QWidget {
    Q_OBJECT
public:
    PermissionGuide(std::shared_ptr<BookmarkAccess> access, std::shared_ptr<Waits> waits,
                    std::function<void()> close, QWidget *parent = nullptr);
    // The helper's guide on the given server.
    PermissionGuide(Server &server, std::function<void()> close, QWidget *parent = nullptr);
    ~PermissionGuide() override;

    // The browser's name as the texts show it.
    QString browserName() const;
    // Whether the loop is running (from show until close or hide).
    bool polling() const { return wait_ != nullptr; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTexts();
    void poll();
    void stopPolling();

    std::shared_ptr<BookmarkAccess> access_;
    std::shared_ptr<Waits> waits_;
    std::function<void()> close_;
    std::unique_ptr<PendingWait> wait_;
    SymbolLabel *symbol_;
    QLabel *title_;
    QLabel *subtitle_;
    QWidget *waitingPart_;
};

} // namespace kest
