/*
 * Passes reads and writes through to Qt's clipboard object and counts its change signals, so that
 * comparing two counts tells whether the content was replaced in between. The application object
 * must exist before the constructor runs, and the count moves only as Qt delivers its signals.
 */
#include "platform/linux/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace kest {

QtClipboard::QtClipboard(QObject *parent)
    : QObject(parent), clipboard_(QGuiApplication::clipboard()),
      available_(QGuiApplication::platformName() == QLatin1String("xcb"))
{
    connect(clipboard_, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        // The same signal also reports X11's primary selection, which changes when text is merely
        // marked and must not count.
        if (mode == QClipboard::Clipboard)
            ++changes_;
    });
}

QStringList QtClipboard::types() const
{
    const QMimeData *mime = clipboard_->mimeData(QClipboard::Clipboard);
    return mime ? mime->formats() : QStringList{};
}

QByteArray QtClipboard::data(const QString &mimeType) const
{
    const QMimeData *mime = clipboard_->mimeData(QClipboard::Clipboard);
    return mime ? mime->data(mimeType) : QByteArray{};
}

std::optional<QString> QtClipboard::text() const
{
    const QMimeData *mime = clipboard_->mimeData(QClipboard::Clipboard);
    // None means that there is no text at all, as opposed to an empty one.
    if (!mime || !mime->hasText())
        return std::nullopt;
    return mime->text();
}

QImage QtClipboard::image() const
{
    return clipboard_->image(QClipboard::Clipboard);
}

void QtClipboard::clear()
{
    clipboard_->clear(QClipboard::Clipboard);
}

void QtClipboard::setText(const QString &text)
{
    clipboard_->setText(text, QClipboard::Clipboard);
}

void QtClipboard::setImage(const QImage &image)
{
    clipboard_->setImage(image, QClipboard::Clipboard);
}

} // namespace kest
