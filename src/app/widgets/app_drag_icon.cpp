/*
 * Shows the helper's icon in a label and starts a drag from it. A left press records the position,
 * and moving far enough from there hands the executable's address to a QDrag.
 */
#include "app/widgets/app_drag_icon.h"

#include "app/widgets/symbol.h"
#include "platform/linux/icon_theme.h"

#include <QApplication>
#include <QDrag>
#include <QIcon>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace kest {

namespace {

QIcon helperIcon()
{
    const QIcon own = QApplication::windowIcon();
    if (!own.isNull())
        return own;
    // Used only when the application has no window icon; an empty path gives a null icon, and the
    // label then shows no picture.
    const QString file = windowIconTheme().lookup({QApplication::desktopFileName(), QStringLiteral("application-x-executable")}, 64);
    return file.isEmpty() ? QIcon() : QIcon(file);
}

} // namespace

AppDragIcon::AppDragIcon(int size, QWidget *parent)
    : QLabel(parent)
{
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
    setPixmap(helperIcon().pixmap(QSize(size, size), devicePixelRatioF()));
    setToolTip(QApplication::translate("Setup", "이 아이콘을 시스템 설정의 목록으로 끌어다 놓으세요"));
    setCursor(Qt::OpenHandCursor);
}

QMimeData *AppDragIcon::dragData()
{
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QApplication::applicationFilePath())});
    return data;
}

void AppDragIcon::mousePressEvent(QMouseEvent *event)
{
    pressed_ = event->button() == Qt::LeftButton;
    pressedAt_ = event->position().toPoint();
}

void AppDragIcon::mouseMoveEvent(QMouseEvent *event)
{
    // The distance is the horizontal plus the vertical way: with a start distance of 10, moving 6
    // across and 4 down begins the drag.
    if (!pressed_ || (event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before exec, which blocks until the drop, so one press starts at most one drag.
    pressed_ = false;
    auto *drag = new QDrag(this);
    drag->setMimeData(dragData());
    if (!pixmap().isNull())
        drag->setPixmap(pixmap());
    drag->exec(Qt::CopyAction | Qt::LinkAction);
}

} // namespace kest
