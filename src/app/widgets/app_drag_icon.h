#pragma once

#include <QLabel>
#include <QPoint>

class QMimeData;

namespace kest {

// The helper's icon as a drag source: dropped onto a settings list it names the helper's
// executable by its file address.
class AppDragIcon : public QLabel {
    Q_OBJECT
public:
    AppDragIcon(int size, QWidget *parent = nullptr);

    // What a drag carries: the executable's file:// address as text/uri-list.
    static QMimeData *dragData();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPoint pressedAt_;
    bool pressed_ = false;
};

} // namespace kest
