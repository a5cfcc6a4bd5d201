#pragma once

#include <QWidget>

#include <functional>

namespace kest {

// A top-level window that is titled and closable only, of a fixed size, and kept when
// closed (shown again by the one who holds it). The size is the content's, unless `fixed`
// gives a width (the height then follows the content at that width) or both.
QWidget *makeWindow(const QString &title, QWidget *content, QWidget *window = nullptr, QSize fixed = {});

// Puts the window at the centre of its screen's usable area.
void centreOnScreen(QWidget &window);

// Shows the window in front and asks for the focus (a Wayland compositor may refuse).
void bringToFront(QWidget &window);

// The setup window: closing it runs `userClosed`. A replaced window is hidden, never
// closed, so only the user's close and the wizard's own finish reach it. The application
// closes every window as it quits (the menu's "종료", an end signal, the wizard's relaunch,
// the session ending): that close is no user's, and setup stays as it was.
class SetupWindow : public QWidget {
public:
    explicit SetupWindow(std::function<void()> userClosed);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> userClosed_;
    bool applicationQuitting_ = false;
};

} // namespace kest
