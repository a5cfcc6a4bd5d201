/*
 * Edits the NAS address, user name and password and passes them to the NAS source. Edits to the
 * address or user name update the save button, and a changed user name also starts a question
 * about whether a password is stored. The answer arrives through a callback and appears only as
 * the password field's placeholder. A counter shared by these questions tells a current answer
 * from an outdated one.
 */
#include "app/nas_settings.h"

#include "app/form_parts.h"
#include "app/ui_text.h"
#include "nas/nas_source.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kest {

NASSettings::NASSettings(NASSource &nas, std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent)
    , nas_(nas)
    , dismiss_(std::move(dismiss))
    , host_(new QLineEdit(this))
    , user_(new QLineEdit(this))
    , password_(new QLineEdit(this))
    , save_(new QPushButton(uiText("저장"), this))
{
    setFixedWidth(380);
    auto *form = new QFormLayout(this);
    form->setContentsMargins(20, 20, 20, 20);
    host_->setObjectName(QStringLiteral("host"));
    host_->setPlaceholderText(uiText("예: 10.10.10.2:5000"));
    user_->setObjectName(QStringLiteral("user"));
    password_->setObjectName(QStringLiteral("password"));
    password_->setEchoMode(QLineEdit::Password);
    form->addRow(uiText("주소"), host_);
    form->addRow(uiText("아이디"), user_);
    form->addRow(uiText("비밀번호"), password_);
    form->addRow(noteLabel(uiText("비밀번호는 이 컴퓨터의 키링에만 저장돼요. 저장 공간·디스크 온도는 관리자 계정이어야 보여요."),
                           this));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    save_->setObjectName(QStringLiteral("save"));
    save_->setDefault(true);
    row->addWidget(save_);
    form->addRow(row);

    connect(host_, &QLineEdit::textChanged, this, &NASSettings::refreshSaveButton);
    connect(user_, &QLineEdit::textChanged, this, &NASSettings::refreshSaveButton);
    connect(user_, &QLineEdit::textChanged, this, &NASSettings::askForStoredPassword);
    connect(save_, &QPushButton::clicked, this, &NASSettings::save);
    // Return in any field presses the default button.
    for (QLineEdit *field : {host_, user_, password_})
        connect(field, &QLineEdit::returnPressed, this, [this] {
            if (save_->isEnabled())
                save();
        });
    // The stored password may come or go with a save from the other NAS window.
    connect(&nas_, &NASSource::userChanged, this, &NASSettings::askForStoredPassword);
    // Set once by hand, because no textChanged signal has come from the still empty fields.
    refreshSaveButton();
    askForStoredPassword();
}

void NASSettings::save()
{
    // The texts must be handed over before the password field is wiped on the next line.
    nas_.save(host_->text(), user_->text(), password_->text());
    forgetText(*password_);
    // Asked again because the user name may be unchanged, in which case no textChanged signal
    // would renew the hint.
    askForStoredPassword();
    if (dismiss_)
        dismiss_();
}

void NASSettings::showEvent(QShowEvent *event)
{
    // Edits left unsaved at the last showing are overwritten here. setText emits textChanged only
    // for a different text, so an unchanged user name starts no new question.
    host_->setText(nas_.host());
    user_->setText(nas_.user());
    QWidget::showEvent(event);
}

void NASSettings::hideEvent(QHideEvent *event)
{
    forgetText(*password_);
    QWidget::hideEvent(event);
}

void NASSettings::refreshSaveButton()
{
    // The password may stay empty, as the hint for an already stored one invites.
    save_->setEnabled(!host_->text().isEmpty() && !user_->text().isEmpty());
}

void NASSettings::askForStoredPassword()
{
    // Only the latest question's answer is shown; the secret itself never leaves the worker.
    const quint64 asked = ++lookups_;
    // The counter has already gone up, so clearing the name also voids a pending answer.
    if (user_->text().isEmpty()) {
        password_->setPlaceholderText(QString());
        return;
    }
    // Asked after the monitor's own keychain calls, so a password just saved counts.
    nas_.askPasswordStored(user_->text(), this, [this, asked](bool stored) {
        // If "a" was question 1 and "ab" is question 2, a late answer to 1 finds lookups_ at 2 and
        // is dropped.
        if (lookups_ == asked)
            password_->setPlaceholderText(stored ? uiText("저장됨 (바꿀 때만 입력)") : QString());
    });
}

} // namespace kest
