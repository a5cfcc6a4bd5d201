#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace kest {

// The pieces the settings, pairing and NAS forms share.

// The green of a good state and the orange of a warning are the symbols' own
// (tint::green, tint::orange).
namespace shade {
// The secondary text colour of the current palette.
QColor secondary(const QWidget &widget);
} // namespace shade

// A wrapped note in the caption font and the secondary colour.
QLabel *noteLabel(const QString &text, QWidget *parent = nullptr);

// Empties a field that held a code or a password, its undo history included, so that
// nothing of it stays in the widget.
void forgetText(QLineEdit &field);

// The fixed-pitch system font, `scale` times the body size.
QFont monospacedFont(qreal scale = 1.0);

// A state shown as a small symbol and a text, both in one colour.
class StatusLabel : public QWidget {
    Q_OBJECT
public:
    explicit StatusLabel(QWidget *parent = nullptr);
    void set(const QString &text, const QString &symbol, const QColor &color);
    QString text() const;
    QString symbol() const { return symbol_; }
    QColor color() const { return color_; }

private:
    QLabel *icon_;
    QLabel *text_;
    QString symbol_;
    QColor color_;
};

} // namespace kest
