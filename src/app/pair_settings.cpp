/*
 * Takes a pairing code and gives it to the server. Typing and changes of the server's pairing key
 * both lead to refresh, which sets the button and the stored-code note, while Return and the
 * button both lead to submit. The two methods apply the same length test to the normalized code,
 * so a change to one belongs in the other.
 */
#include "app/pair_settings.h"

#include "app/code_field.h"
#include "app/form_parts.h"
#include "app/ui_text.h"
#include "protocol/pairing.h"
#include "server/server.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kest {

PairSettings::PairSettings(Server &server, std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent)
    , server_(server)
    , dismiss_(std::move(dismiss))
    , code_(new QLineEdit(this))
    , stored_(noteLabel(uiText("저장된 코드가 있어요"), this))
    , connect_(new QPushButton(uiText("연결"), this))
{
    setFixedWidth(400);
    auto *form = new QFormLayout(this);
    form->setContentsMargins(20, 20, 20, 20);
    code_->setObjectName(QStringLiteral("code"));
    code_->setPlaceholderText(uiText("예: ABCD-EFGH"));
    code_->setFont(monospacedFont(1.25));
    bindCodeFormatting(*code_);
    form->addRow(uiText("연결 코드"), code_);
    form->addRow(noteLabel(uiText("아이패드 Kestovar 앱 위쪽(연결 전) 또는 편집 → 배경 화면에 보이는 8글자 코드를 넣어요. "
                                  "이 코드를 가진 아이패드에만 연결하고, 주고받는 내용은 암호화돼요."),
                           this));
    auto *row = new QHBoxLayout;
    row->addWidget(stored_);
    row->addStretch(1);
    connect_->setObjectName(QStringLiteral("connect"));
    connect_->setDefault(true);
    row->addWidget(connect_);
    form->addRow(row);

    connect(code_, &QLineEdit::textChanged, this, &PairSettings::refresh);
    connect(code_, &QLineEdit::returnPressed, this, &PairSettings::submit);
    connect(connect_, &QPushButton::clicked, this, &PairSettings::submit);
    connect(&server_, &Server::pairingKeyChanged, this, &PairSettings::refresh);
    // Gives the note and the button their first state before any signal arrives.
    refresh();
}

void PairSettings::submit()
{
    // Checked here too, because Return reaches this method even while the button is disabled.
    if (Pairing::normalize(code_->text()).size() != 8)
        return;
    // The code is read from the field, so this must come before the field is wiped.
    server_.setPairingCode(code_->text());
    forgetText(*code_);
    if (dismiss_)
        dismiss_();
}

void PairSettings::refresh()
{
    // The note tells only that a code is held; the code itself is not put back into the field.
    stored_->setVisible(server_.paired());
    connect_->setEnabled(Pairing::normalize(code_->text()).size() == 8);
}

} // namespace kest
