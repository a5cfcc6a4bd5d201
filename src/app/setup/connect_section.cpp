/*
 * Lets the user type a pairing code during setup and shows how the link stands. Edits to the field
 * decide whether the button is enabled, while the server's signals drive the status row.
 * Submitting does not touch the status directly: the code goes to the server, and the row changes
 * when the server reports a new key or a pairing failure.
 */
#include "app/setup/connect_section.h"

#include "app/code_field.h"
#include "app/form_parts.h"
#include "app/setup/setup_environment.h"
#include "app/widgets/symbol.h"
#include "app/widgets/text_roles.h"
#include "protocol/pairing.h"
#include "server/server.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kest {

ConnectSection::ConnectSection(Server &server, QWidget *parent)
    : QWidget(parent)
    , server_(server)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(8);

    auto *row = new QHBoxLayout;
    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("codeField"));
    field_->setAccessibleName(QCoreApplication::translate("Setup", "연결 코드"));
    field_->setPlaceholderText(QCoreApplication::translate("Setup", "예: ABCD-EFGH"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(roleFont(TextRole::title3).pixelSize());
    field_->setFont(mono);
    field_->setFixedWidth(200);
    bindCodeFormatting(*field_);
    connectButton_ = new QPushButton(QCoreApplication::translate("Setup", "연결"));
    connectButton_->setObjectName(QStringLiteral("connectButton"));
    // In a dialog, an auto-default button can be clicked by Return; here Return goes through the
    // field's own returnPressed connection instead.
    connectButton_->setAutoDefault(false);
    row->addStretch();
    row->addWidget(field_);
    row->addWidget(connectButton_);
    row->addStretch();
    column->addLayout(row);

    // Holds the symbol and the text together, so hiding this one widget hides the whole status.
    status_ = new QWidget;
    auto *statusRow = new QHBoxLayout(status_);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusSymbol_ = new SymbolLabel(14);
    statusText_ = new QLabel;
    statusText_->setFont(roleFont(TextRole::callout));
    statusText_->setObjectName(QStringLiteral("connectStatus"));
    statusRow->addStretch();
    statusRow->addWidget(statusSymbol_);
    statusRow->addWidget(statusText_);
    statusRow->addStretch();
    column->addWidget(status_);

    connect(field_, &QLineEdit::textChanged, this, &ConnectSection::updateButton);
    connect(field_, &QLineEdit::returnPressed, this, &ConnectSection::submitCode);
    connect(connectButton_, &QPushButton::clicked, this, &ConnectSection::submitCode);
    connect(&server_, &Server::pairFailedChanged, this, &ConnectSection::updateStatus);
    connect(&server_, &Server::pairingKeyChanged, this, &ConnectSection::updateStatus);
    updateButton();
    // Must follow the layout calls, which give status_ its parent: a widget without one would open
    // as a window of its own when made visible.
    updateStatus();
}

void ConnectSection::submitCode()
{
    // Return arrives here whatever the button's state, so the length is tested again.
    if (Pairing::normalize(field_->text()).size() != 8)
        return;
    // The server normalises the code again; the field keeps nothing of it.
    const QString code = field_->text();
    // The copy above is needed because the field is wiped before the server gets the code. Signals
    // sent during the call below thus find the field already wiped.
    forgetText(*field_);
    server_.setPairingCode(code);
}

void ConnectSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Also in a window not yet active: the field has the keyboard once it is.
    field_->setFocus(Qt::OtherFocusReason);
}

void ConnectSection::updateButton()
{
    connectButton_->setEnabled(Pairing::normalize(field_->text()).size() == 8);
}

void ConnectSection::updateStatus()
{
    SymbolLabel *symbol = statusSymbol_;
    // Failure is tested before pairing, since a held code that was refused would otherwise be
    // shown as still searching.
    if (server_.pairFailed()) {
        symbol->setSymbol(symbols::warning(), tint::orange());
        statusText_->setText(
            QCoreApplication::translate("Setup", "연결 코드가 맞지 않아요. 아이패드 화면의 코드를 다시 확인해 주세요."));
        setTextColor(*statusText_, tint::orange());
    } else if (server_.paired()) {
        symbol->setSymbol(symbols::searching(), tint::secondary());
        statusText_->setText(
            QCoreApplication::translate("Setup", "아이패드를 찾는 중… 아이패드에서 %1 앱을 열어 두세요.").arg(tabletAppName()));
        setTextColor(*statusText_, tint::secondary());
    } else {
        // Neither failed nor paired: the empty text makes the last line hide the row. The symbol
        // keeps its former picture, unseen.
        statusText_->clear();
    }
    status_->setVisible(!statusText_->text().isEmpty());
}

} // namespace kest
