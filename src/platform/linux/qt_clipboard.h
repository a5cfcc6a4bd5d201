#pragma once

#include "platform/clipboard.h"

#include <QObject>

class QClipboard;

namespace kest {

// The desktop's clipboard through Qt (X11, XWayland). Qt keeps no change count, so this
// counts the clipboard's change signals, which arrive for other owners' copies and for our
// own writes alike. Only the X11 plugin follows the clipboard: Qt's Wayland plugin sees it
// only while one of our windows has focus (and then reports the copy made before as new)
// and the compositor refuses our writes, and offscreen has no desktop to share one with.
class QtClipboard final : public QObject, public Clipboard {
    Q_OBJECT
public:
    explicit QtClipboard(QObject *parent = nullptr);

    bool available() const override { return available_; }
    qint64 changeCount() const override { return changes_; }
    QStringList types() const override;
    QByteArray data(const QString &mimeType) const override;
    std::optional<QString> text() const override;
    QImage image() const override;
    void clear() override;
    void setText(const QString &text) override;
    void setImage(const QImage &image) override;

private:
    QClipboard *clipboard_ = nullptr;
    bool available_ = false;
    qint64 changes_ = 0;
};

} // namespace kest
