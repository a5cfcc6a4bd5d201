#pragma once

#include <QWidget>

#include <functional>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kest {

class Server;
class StatusLabel;

// What the settings window's buttons open; the window makers fill them in.
struct SettingsActions {
    std::function<void()> showNASSettings;
    std::function<void()> showSetup;
    std::function<void()> quit;
};

// The settings window's content: the tablet link and its code, the NAS state with the
// two-step code, the bookmark browser, the setup wizard and quit. Redrawn whenever a
// server or NAS field it shows changes.
class HelperSettings : public QWidget {
public:
    HelperSettings(Server &server, SettingsActions actions, QWidget *parent = nullptr);

    // Pairs with the typed code once it holds the code's eight characters; the field is
    // emptied and the window stays.
    void connectCode();
    // Hands the typed two-step code to the NAS monitor and empties the field.
    void confirmOTP();
    void refresh();

    // At least six numeric characters, of any script; other characters are not counted.
    static bool acceptsOTP(const QString &typed);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *pairingSection();
    QWidget *nasSection();
    QWidget *otherSection();
    void refreshBrowsers();

    Server &server_;
    SettingsActions actions_;
    StatusLabel *pairStatus_ = nullptr;
    QLineEdit *code_ = nullptr;
    QPushButton *connect_ = nullptr;
    QFormLayout *nasForm_ = nullptr;
    QLabel *nasHost_ = nullptr;
    StatusLabel *nasStatus_ = nullptr;
    QWidget *otpRow_ = nullptr;
    QLineEdit *otp_ = nullptr;
    QPushButton *confirm_ = nullptr;
    QLabel *otpNote_ = nullptr;
    QPushButton *nasButton_ = nullptr;
    QFormLayout *otherForm_ = nullptr;
    QComboBox *browsers_ = nullptr;
    QLabel *unreadableNote_ = nullptr;
};

} // namespace kest
