/*
 * Builds list entries together with their icon as PNG bytes. The icon service supplies a picture;
 * a folder with a recognised colour tag has it recoloured and encoded on the spot, while other
 * entries go through a store of finished encodings. That store is the mutable state shared between
 * calls, and a mutex guards it because listings can be built on several threads.
 */
#include "server/files/desktop_item.h"

#include "platform/image_canvas.h"

#include <QBuffer>
#include <QHash>
#include <QImageWriter>
#include <QMutex>
#include <QPainter>

namespace kest {

namespace {

// Tinting works at twice the final size, so iconPNG scales a tinted picture down rather than up.
constexpr int tintSize = 256;
constexpr int iconSize = 128;

} // namespace

std::optional<QColor> tagColor(const QString &tagName)
{
    // The desktop's usual tag colours.
    static const QHash<QString, QColor> colors = {
        {QStringLiteral("빨간색"), QColor(255, 59, 48)},   {QStringLiteral("red"), QColor(255, 59, 48)},
        {QStringLiteral("주황색"), QColor(255, 149, 0)},   {QStringLiteral("orange"), QColor(255, 149, 0)},
        {QStringLiteral("노란색"), QColor(255, 204, 0)},   {QStringLiteral("yellow"), QColor(255, 204, 0)},
        {QStringLiteral("초록색"), QColor(40, 205, 65)},   {QStringLiteral("green"), QColor(40, 205, 65)},
        {QStringLiteral("파란색"), QColor(0, 122, 255)},   {QStringLiteral("blue"), QColor(0, 122, 255)},
        {QStringLiteral("보라색"), QColor(175, 82, 222)},  {QStringLiteral("purple"), QColor(175, 82, 222)},
        {QStringLiteral("회색"), QColor(142, 142, 147)},   {QStringLiteral("gray"), QColor(142, 142, 147)},
        {QStringLiteral("grey"), QColor(142, 142, 147)},
    };
    const auto found = colors.constFind(tagName.toLower());
    if (found == colors.cend())
        return std::nullopt;
    return *found;
}

QImage tintedIcon(const QImage &icon, const QColor &color)
{
    if (icon.isNull() || !color.isValid())
        return {};
    QImage bitmap(tintSize, tintSize, QImage::Format_ARGB32);
    if (bitmap.isNull())
        return {};
    // A new QImage holds uninitialised pixels, which would show through the transparent parts of
    // the icon.
    bitmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the loop below writes to the pixels directly.
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, tintSize, tintSize), icon);
    }

    const QColor tint = color.toRgb();
    const double r = tint.redF(), g = tint.greenF(), b = tint.blueF();
    for (int y = 0; y < tintSize; ++y) {
        auto *line = reinterpret_cast<QRgb *>(bitmap.scanLine(y));
        for (int x = 0; x < tintSize; ++x) {
            const QRgb px = line[x];
            // White becomes the full tint and black stays black. A grey of 128 has luminance
            // 0.502, so with red (255, 59, 48) it turns into (128, 30, 24). The format is not
            // premultiplied, so alpha can be carried over as it is.
            const double luminance = (0.2126 * qRed(px) + 0.7152 * qGreen(px) + 0.0722 * qBlue(px)) / 255.0;
            line[x] = qRgba(qRound(luminance * r * 255), qRound(luminance * g * 255), qRound(luminance * b * 255),
                            qAlpha(px));
        }
    }
    return bitmap;
}

std::optional<QByteArray> iconPNG(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    const QImage bitmap =
        drawnOnCanvas(image, QSize(iconSize, iconSize), QImage::Format_ARGB32_Premultiplied, Qt::transparent);
    if (bitmap.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(bitmap))
        return std::nullopt;
    return png;
}

namespace {

// Most entries of a listing share a handful of icons; encoding each once keeps a listing of
// 300 entries from encoding 300 PNGs. Keyed by the image's identity, which the icon lookup
// keeps stable for a shared icon.
std::optional<QByteArray> sharedIconPNG(const QImage &icon)
{
    static QMutex mutex;
    // A failed encoding is stored as well, so it is not tried again while its entry lasts.
    static QHash<qint64, std::optional<QByteArray>> encoded;
    const qint64 key = icon.cacheKey();
    {
        QMutexLocker lock(&mutex);
        const auto found = encoded.constFind(key);
        if (found != encoded.cend())
            return *found;
    }
    // Encoded without the lock, so other icons need not wait. Two threads may encode the same icon
    // at once; the later insert just replaces an equal result.
    auto png = iconPNG(icon);
    QMutexLocker lock(&mutex);
    // Bounds the memory: the 257th distinct icon empties the store and starts it afresh.
    if (encoded.size() >= 256)
        encoded.clear();
    encoded.insert(key, png);
    return png;
}

} // namespace

std::optional<QByteArray> itemIconData(const QString &path, const QString &kind, const FileServices &services)
{
    const QImage icon = services.icons->iconFor(path, kind);
    if (kind == DesktopItem::kindFolder) {
        if (const auto tags = services.tags->tagNames(path)) {
            for (const QString &tag : *tags) {
                const auto color = tagColor(tag);
                if (!color)
                    continue;
                const QImage tinted = tintedIcon(icon, *color);
                // Not sent through sharedIconPNG: each tinting creates a new image with its own
                // cacheKey, so a stored result would not be found again.
                if (!tinted.isNull())
                    return iconPNG(tinted);
                // The first recognised colour decides. If tinting fails, later tags are not tried
                // and the plain icon is used.
                break;
            }
        }
    }
    return sharedIconPNG(icon);
}

DesktopItem makeDesktopItem(const QString &path, const QString &name, const QString &kind,
                            const FileServices &services)
{
    DesktopItem item;
    item.path = path;
    item.name = name;
    item.kind = kind;
    item.icon = itemIconData(path, kind, services);
    return item;
}

} // namespace kest
