#include "sources/extras/extras_source.h"

#include "platform/clipboard.h"
#include "sources/extras/jpeg_thumbnail.h"

#include <QBuffer>
#include <QImageReader>

// The clipboard side of the extras source: capturing outside changes and the tablet's writes.

namespace kest {

namespace {

// Clipboard managers' marks for content that must not leave the machine or be kept.
const QString concealedType = QStringLiteral("org.nspasteboard.ConcealedType");
const QString transientType = QStringLiteral("org.nspasteboard.TransientType");
const QString passwordHintType = QStringLiteral("x-kde-passwordManagerHint");

constexpr double clipImageEdge = 1600;

bool concealed(const Clipboard &clipboard)
{
    const QStringList types = clipboard.types();
    if (types.contains(concealedType) || types.contains(transientType))
        return true;
    return types.contains(passwordHintType) && clipboard.data(passwordHintType).trimmed() == "secret";
}

} // namespace

void ExtrasSource::checkClipboard()
{
    Clipboard &clipboard = *platform_.clipboard;
    if (!clipboard.available())
        return;
    const qint64 count = clipboard.changeCount();
    if (count == clipChange_)
        return;
    // Taken even when the content is skipped, so the same content is not tried again.
    clipChange_ = count;
    if (concealed(clipboard))
        return;

    Clip clip;
    clip.date = platform_.clock();
    const std::optional<QString> text = clipboard.text();
    if (text && !text->isEmpty()) {
        clip.text = Clip::cutText(*text);
    } else {
        const QImage image = clipboard.image();
        if (image.isNull())
            return;
        clip.image = jpegThumbnail(image, clipImageEdge);
        if (!clip.image)
            return;
    }
    lastClip_ = clip;
    if (active())
        send(msg::Clipboard{clip});
}

void ExtrasSource::setClipboard(const Clip &clip)
{
    Clipboard &clipboard = *platform_.clipboard;
    // A write that cannot reach the other programs is not made: it would only change what
    // this process believes the clipboard holds.
    if (!clipboard.available())
        return;
    clipboard.clear();
    if (clip.text) {
        clipboard.setText(*clip.text);
    } else if (clip.image) {
        // The reader's allocation limit keeps a hostile picture from taking the memory.
        QBuffer buffer;
        buffer.setData(*clip.image);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (!image.isNull())
            clipboard.setImage(image);
    }
    // Our own write is not captured and echoed back to the tablets.
    clipChange_ = clipboard.changeCount();
}

} // namespace kest
