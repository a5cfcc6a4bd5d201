/*
 * Turns text roles into fonts based on the application's font, and builds wrapping labels from
 * them.
 */
#include "app/widgets/text_roles.h"

#include <QApplication>
#include <QColor>
#include <QLabel>
#include <QPalette>

namespace kest {

QFont roleFont(TextRole role, QFont::Weight weight)
{
    QFont font = QApplication::font();
    int pixels = 13;
    switch (role) {
    case TextRole::body: pixels = 13; break;
    case TextRole::callout: pixels = 12; break;
    // A headline is bold whatever weight the caller passes; the other roles keep the caller's.
    case TextRole::headline: pixels = 13; weight = QFont::Bold; break;
    case TextRole::title3: pixels = 16; break;
    case TextRole::title2: pixels = 19; break;
    }
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

void setTextColor(QLabel &label, const QColor &color)
{
    // Changes a copy of the label's own palette, so its other colours stay.
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

QLabel *wrappingLabel(const QString &text, TextRole role, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(roleFont(role));
    label->setWordWrap(true);
    // Minimum makes the height hint a lower bound: the label may grow but is not squeezed below
    // it.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // An invalid colour leaves the palette's text colour in place.
    if (color.isValid())
        setTextColor(*label, color);
    return label;
}

} // namespace kest
