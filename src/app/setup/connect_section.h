#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kest {
class SymbolLabel;
}

namespace kest {

class Server;

// The tablet step's code field, its "연결" button and the link status under them. The field
// takes the keyboard whenever the section is shown, so the code can be typed at once.
class ConnectSection : public QWidget {
    Q_OBJECT
public:
    explicit ConnectSection(Server &server, QWidget *parent = nullptr);

    // Hands a code of eight characters to the server and empties the field; anything
    // shorter does nothing.
    void submitCode();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateButton();
    void updateStatus();

    Server &server_;
    QLineEdit *field_;
    QPushButton *connectButton_;
    QWidget *status_;
    SymbolLabel *statusSymbol_;
    QLabel *statusText_;
};

} // namespace kest
