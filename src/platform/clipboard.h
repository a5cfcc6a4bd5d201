#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace kest {

// The system clipboard, main thread only. The change count moves on every change of the
// clipboard's content, ours included, and never goes back.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Whether this process follows the desktop's clipboard: other programs' copies move the
    // count and our writes reach them. When it does not, nothing else here means anything.
    virtual bool available() const = 0;

    virtual qint64 changeCount() const = 0;
    // The content's MIME types, and the bytes held under one of them.
    virtual QStringList types() const = 0;
    virtual QByteArray data(const QString &mimeType) const = 0;
    // The plain text held; none when there is no text.
    virtual std::optional<QString> text() const = 0;
    // The picture held; a null image when there is none.
    virtual QImage image() const = 0;

    virtual void clear() = 0;
    virtual void setText(const QString &text) = 0;
    virtual void setImage(const QImage &image) = 0;
};

} // namespace kest
