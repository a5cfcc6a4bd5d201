/*
 * Supplies the windows' symbols and colours and the label that shows them. A Symbol pairs theme
 * icon names with a fallback character; SymbolLabel looks the names up in the shared icon theme,
 * tints the file found, and otherwise shows the character in the same colour.
 */
#include "app/widgets/symbol.h"

#include "platform/linux/icon_theme.h"
#include "platform/linux/linux_workspace.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPalette>

namespace kest {

namespace symbols {
Symbol connect() { return {{"computer-symbolic", "phone-symbolic"}, QStringLiteral("⇄")}; }
Symbol calendar() { return {{"x-office-calendar-symbolic"}, QStringLiteral("▦")}; }
Symbol accessibility() { return {{"preferences-desktop-accessibility-symbolic"}, QStringLiteral("♿")}; }
Symbol music() { return {{"audio-x-generic-symbolic"}, QStringLiteral("♪")}; }
Symbol location() { return {{"network-wireless-symbolic"}, QStringLiteral("◉")}; }
Symbol disk() { return {{"drive-harddisk-symbolic"}, QStringLiteral("▤")}; }
Symbol check() { return {{"emblem-ok-symbolic", "object-select-symbolic"}, QStringLiteral("✔")}; }
Symbol minus() { return {{"list-remove-symbolic"}, QStringLiteral("−")}; }
Symbol unlock() { return {{"changes-allow-symbolic"}, QStringLiteral("🔓")}; }
Symbol warning() { return {{"dialog-warning-symbolic"}, QStringLiteral("⚠")}; }
Symbol searching() { return {{"network-transmit-receive-symbolic"}, QStringLiteral("≈")}; }
} // namespace symbols

const IconTheme &windowIconTheme()
{
    // Built on the first call and kept for the whole run, so the desktop is asked for its theme
    // name once.
    static const IconTheme one(LinuxWorkspace::desktopIconTheme(), IconTheme::defaultBaseDirs(),
                               IconTheme::defaultPixmapDirs());
    return one;
}

namespace {

QPixmap painted(const QString &file, int size, const QColor &color, qreal ratio)
{
    // The size is in logical pixels: 46 at a ratio of 2 asks for 92 device pixels, which keeps the
    // icon sharp.
    QPixmap pixmap = QIcon(file).pixmap(QSize(size, size), ratio);
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    // SourceIn keeps the icon's transparency and replaces its colours, so soft edges survive the
    // tinting.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    return pixmap;
}

} // namespace

SymbolLabel::SymbolLabel(int size, QWidget *parent)
    : QLabel(parent)
    , size_(size)
{
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
}

void SymbolLabel::setSymbol(const Symbol &symbol, const QColor &color)
{
    symbol_ = symbol;
    const QString file = windowIconTheme().lookup(symbol.iconNames, size_);
    const QPixmap pixmap = file.isEmpty() ? QPixmap() : painted(file, size_, color, devicePixelRatioF());
    // Null when no file was found or when the file gave no image; both cases go on to the
    // character.
    if (!pixmap.isNull()) {
        // QLabel holds either a picture or a text, so setting one here drops what an earlier call
        // left.
        setPixmap(pixmap);
        return;
    }
    QFont font = this->font();
    // Three quarters of the box, in whole numbers: 46 gives 34, which leaves room around the
    // character.
    font.setPixelSize(size_ * 3 / 4);
    setFont(font);
    // name() gives the colour as #rrggbb, so any transparency is lost for the character.
    setStyleSheet(QStringLiteral("color: %1").arg(color.name()));
    setText(symbol.fallback);
}

namespace tint {
// Read from the palette at each call; a label keeps the colour it was given until it is set again.
QColor accent() { return QApplication::palette().color(QPalette::Highlight); }
QColor green() { return QColor(0x34, 0xc7, 0x59); }
QColor orange() { return QColor(0xff, 0x95, 0x00); }
QColor secondary() { return QApplication::palette().color(QPalette::PlaceholderText); }
} // namespace tint

} // namespace kest
