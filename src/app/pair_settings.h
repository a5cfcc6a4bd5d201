#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kest {

class Server;

// The pairing window's content: the code alone. Pairing empties the field and dismisses
// the window.
class PairSettings : public QWidget {
public:
    PairSettings(Server &server, std::function<void()> dismiss, QWidget *parent = nullptr);

    // Return in the field and the default button "연결": only with the code's eight characters.
    void submit();
    void refresh();

private:
    Server &server_;
    std::function<void()> dismiss_;
    QLineEdit *code_;
    QLabel *stored_;
    QPushButton *connect_;
};

} // namespace kest
