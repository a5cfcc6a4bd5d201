#pragma once

#include <QColor>
#include <QLabel>
#include <QStringList>

namespace kest {

class IconTheme;

// The desktop's icon theme chain for the windows' pictures. Main thread.
const IconTheme &windowIconTheme();

// The windows' symbols: the icon theme's symbolic icons painted in one colour, with a
// character standing in where the theme has none.
struct Symbol {
    QStringList iconNames;
    QString fallback;
};

namespace symbols {
Symbol connect();
Symbol calendar();
Symbol accessibility();
Symbol music();
Symbol location();
Symbol disk();
Symbol check();
Symbol minus();
Symbol unlock();
Symbol warning();
Symbol searching();
} // namespace symbols

class SymbolLabel : public QLabel {
    Q_OBJECT
public:
    // A square symbol of `size` pixels.
    explicit SymbolLabel(int size, QWidget *parent = nullptr);
    void setSymbol(const Symbol &symbol, const QColor &color);
    const Symbol &symbol() const { return symbol_; }

private:
    int size_;
    Symbol symbol_;
};

// The windows' colours by role.
namespace tint {
QColor accent();
QColor green();
QColor orange();
QColor secondary();
} // namespace tint

} // namespace kest
