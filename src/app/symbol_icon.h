#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace kest {

// The small symbols of the status labels, drawn rather than taken from an icon theme so
// that they look the same on every desktop: "checkmark.circle.fill",
// "exclamationmark.circle", "exclamationmark.triangle.fill" and "clock". An unknown name
// gives an empty picture.
QPixmap symbolPixmap(const QString &name, const QColor &color, int size);

} // namespace kest
