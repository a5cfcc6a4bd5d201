#pragma once

#include <QColor>
#include <QFont>

class QLabel;

namespace kest {

// The windows' fonts by role.
enum class TextRole { body, callout, headline, title3, title2 };

QFont roleFont(TextRole role, QFont::Weight weight = QFont::Normal);

// A label in the role's font and colour that wraps and grows to its whole text.
QLabel *wrappingLabel(const QString &text, TextRole role, const QColor &color, QWidget *parent = nullptr);

void setTextColor(QLabel &label, const QColor &color);

} // namespace kest
