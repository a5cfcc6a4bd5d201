/*
 * Gives the windows a common frame, size rule and placement, and tells a user's close of the setup
 * window from one caused by quitting. makeWindow wraps the content in a layout without margins;
 * the caller then places and shows the window. SetupWindow watches the application for its quit
 * event and consults that in closeEvent.
 */
#include "app/window_frame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace kest {

QWidget *makeWindow(const QString &title, QWidget *content, QWidget *window, QSize fixed)
{
    if (!window)
        window = new QWidget;
    // CustomizeWindowHint turns off the default decorations, so only the title and the close
    // button are asked for.
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setWindowTitle(title);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    if (fixed.width() <= 0) {
        // The default QSize has a width of -1 and lands here: the layout keeps the window at the
        // content's size, even when that changes later.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        window->adjustSize();
    } else if (fixed.height() <= 0) {
        // Wrapped text needs more height when narrow, so the height is asked for at the given
        // width where the layout supports it.
        const int height = layout->hasHeightForWidth() ? layout->heightForWidth(fixed.width())
                                                       : layout->sizeHint().height();
        window->setFixedSize(fixed.width(), height);
    } else {
        window->setFixedSize(fixed);
    }
    return window;
}

void centreOnScreen(QWidget &window)
{
    QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

void bringToFront(QWidget &window)
{
    window.show();
    window.raise();
    window.activateWindow();
}

SetupWindow::SetupWindow(std::function<void()> userClosed) : userClosed_(std::move(userClosed))
{
    // The quit request reaches the application before it closes the windows.
    QCoreApplication::instance()->installEventFilter(this);
}

bool SetupWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance())
        applicationQuitting_ = true;
    // False lets the event continue; true would swallow the quit request.
    return false;
}

void SetupWindow::closeEvent(QCloseEvent *event)
{
    if (userClosed_ && !applicationQuitting_)
        userClosed_();
    QWidget::closeEvent(event);
}

} // namespace kest
