/*
 * Paints small status symbols with QPainter into a transparent square pixmap. All coordinates are
 * fractions of the requested size, so one set of shapes serves every size. symbolPixmap picks the
 * shape by name and shares drawExclamation between the circle and the triangle; a name that
 * matches no branch leaves the square fully transparent.
 */
#include "app/symbol_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace kest {

namespace {

void drawExclamation(QPainter &p, QPointF top, QPointF bottom, qreal width, const QColor &color)
{
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    // Measured between centres: the two round caps take up half a width each, which leaves a gap
    // of 0.6 widths between line and dot.
    const QPointF dot = bottom + QPointF(0, width * 1.6);
    p.drawLine(top, bottom);
    // The round cap turns the point into a disc as wide as the line.
    p.drawPoint(dot);
}

} // namespace

QPixmap symbolPixmap(const QString &name, const QColor &color, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // A tenth of the size, but at least 1.2, so sizes below 12 keep a visible line.
    const qreal stroke = qMax<qreal>(1.2, s / 10);
    // Inset so that the outline stays inside the pixmap. At size 16 the stroke is 1.6 and the
    // circle runs from 1.3 to 14.7; with half the pen outside it, the ink ends at 0.5 and 15.5.
    const QRectF circle(stroke / 2 + 0.5, stroke / 2 + 0.5, s - stroke - 1, s - stroke - 1);
    if (name == QLatin1String("checkmark.circle.fill")) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(circle);
        QPainterPath tick;
        tick.moveTo(s * 0.28, s * 0.52);
        tick.lineTo(s * 0.44, s * 0.68);
        tick.lineTo(s * 0.72, s * 0.36);
        p.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else if (name == QLatin1String("exclamationmark.circle")) {
        p.setPen(QPen(color, stroke));
        p.drawEllipse(circle);
        drawExclamation(p, {s / 2, s * 0.27}, {s / 2, s * 0.56}, stroke, color);
    } else if (name == QLatin1String("exclamationmark.triangle.fill")) {
        QPainterPath triangle;
        triangle.moveTo(s / 2, s * 0.06);
        triangle.lineTo(s * 0.96, s * 0.9);
        triangle.lineTo(s * 0.04, s * 0.9);
        triangle.closeSubpath();
        // The thin outline in the fill's colour is there for its round joins, which soften the
        // corners.
        p.setPen(QPen(color, stroke / 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(color);
        p.drawPath(triangle);
        drawExclamation(p, {s / 2, s * 0.36}, {s / 2, s * 0.6}, stroke, Qt::white);
    } else if (name == QLatin1String("clock")) {
        p.setPen(QPen(color, stroke));
        p.drawEllipse(circle);
        p.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s / 2, s / 2), QPointF(s / 2, s * 0.25));
        p.drawLine(QPointF(s / 2, s / 2), QPointF(s * 0.7, s * 0.6));
    }
    return pixmap;
}

} // namespace kest
