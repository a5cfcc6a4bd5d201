#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace kest {

class NASSource;

// The NAS window's content: address, user name and password. Each showing copies the
// stored address and user name; the password field is never filled: the keychain is asked
// only whether the typed user has a password, off the main thread, since the secret
// service may block or ask to be unlocked.
class NASSettings : public QWidget {
public:
    NASSettings(NASSource &nas, std::function<void()> dismiss, QWidget *parent = nullptr);

    // "저장": hands the fields to the monitor, forgets the password and dismisses.
    void save();

protected:
    void showEvent(QShowEvent *event) override;
    // A typed password is not kept in a window nobody looks at.
    void hideEvent(QHideEvent *event) override;

private:
    void refreshSaveButton();
    void askForStoredPassword();

    NASSource &nas_;
    std::function<void()> dismiss_;
    QLineEdit *host_;
    QLineEdit *user_;
    QLineEdit *password_;
    QPushButton *save_;
    quint64 lookups_ = 0;
};

} // namespace kest
