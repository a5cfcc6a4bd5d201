/*
 * Builds the small widgets and fonts the forms share, and the status row whose symbol and text
 * take one colour. Labels are coloured through their own palettes and hold plain text, so markup
 * in a message shows as typed.
 */
#include "app/form_parts.h"

#include "app/symbol_icon.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace kest {

QColor shade::secondary(const QWidget &widget)
{
    return widget.palette().color(QPalette::PlaceholderText);
}

QLabel *noteLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont caption = label->font();
    // A body font of 10 pt gives a note of 8.5 pt.
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    label->setFont(caption);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, shade::secondary(*label));
    label->setPalette(palette);
    return label;
}

void forgetText(QLineEdit &field)
{
    field.setText(QString()); // unlike clear(), not an edit that undo could take back
}

QFont monospacedFont(qreal scale)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The size comes from the application's default font, not from the fixed font's own, so a
    // scale of 1.0 matches the body text.
    font.setPointSizeF(QFont().pointSizeF() * scale);
    return font;
}

StatusLabel::StatusLabel(QWidget *parent)
    : QWidget(parent)
    , icon_(new QLabel(this))
    , text_(new QLabel(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(icon_);
    row->addWidget(text_, 1);
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::PlainText);
}

void StatusLabel::set(const QString &text, const QString &symbol, const QColor &color)
{
    symbol_ = symbol;
    color_ = color;
    text_->setText(text);
    QPalette palette = text_->palette();
    palette.setColor(QPalette::WindowText, color);
    text_->setPalette(palette);
    // One text line's height sizes the symbol, so it follows the label's font.
    const int size = text_->fontMetrics().height();
    icon_->setPixmap(symbolPixmap(symbol, color, size));
}

QString StatusLabel::text() const
{
    return text_->text();
}

} // namespace kest
