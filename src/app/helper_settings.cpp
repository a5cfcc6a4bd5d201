/*
 * Lays out a fixed-size settings form in three group boxes and keeps it in step with the server.
 * The section builders create the widgets and keep pointers to those that change; refresh() then
 * writes their state from the server and its NAS source, after a change signal and on each show.
 * Input goes the other way, through connectCode(), confirmOTP() and the browser list to the
 * server, or through the callbacks in actions_. The sections must exist before refresh() first
 * runs, because it uses their widgets without null checks.
 */
#include "app/helper_settings.h"

#include "app/code_field.h"
#include "app/form_parts.h"
#include "app/ui_text.h"
#include "app/widgets/symbol.h"
#include "nas/nas_source.h"
#include "protocol/pairing.h"
#include "server/server.h"
#include "sources/bookmarks/bookmark_reader.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kest {

namespace {

// Makes a button that Enter does not trigger as a dialog default. The code field handles Enter
// through its own returnPressed connection.
QPushButton *plainButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

HelperSettings::HelperSettings(Server &server, SettingsActions actions, QWidget *parent)
    : QWidget(parent)
    , server_(server)
    , actions_(std::move(actions))
{
    setFixedSize(460, 500);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->addWidget(pairingSection());
    column->addWidget(nasSection());
    column->addWidget(otherSection());
    column->addStretch(1);
    auto *last = new QHBoxLayout;
    last->addStretch(1);
    auto *quit = plainButton(uiText("도우미 종료"), this);
    quit->setObjectName(QStringLiteral("quit"));
    QPalette destructive = quit->palette();
    destructive.setColor(QPalette::ButtonText, Qt::red);
    quit->setPalette(destructive);
    connect(quit, &QPushButton::clicked, this, [this] {
        // An action left empty makes its button do nothing.
        if (actions_.quit)
            actions_.quit();
    });
    last->addWidget(quit);
    column->addLayout(last);

    // Each signal leads to the same full refresh, so the order in which several changes arrive
    // does not matter.
    for (auto changed : {&Server::clientsChanged, &Server::pairingKeyChanged, &Server::pairFailedChanged,
                         &Server::chromeReadableChanged, &Server::bookmarkBrowserChanged, &Server::browserChanged})
        connect(&server_, changed, this, &HelperSettings::refresh);
    NASSource &nas = server_.nas();
    for (auto changed : {&NASSource::hostChanged, &NASSource::userChanged, &NASSource::infoChanged,
                         &NASSource::needsOTPChanged})
        connect(&nas, changed, this, &HelperSettings::refresh);
    // Besides filling the texts, this first call disables the connect and confirm buttons: their
    // fields start empty, so no textChanged has set them yet.
    refresh();
}

QWidget *HelperSettings::pairingSection()
{
    QGroupBox *box = new QGroupBox(uiText("아이패드"), this);
    auto *form = new QFormLayout(box);
    pairStatus_ = new StatusLabel(box);
    pairStatus_->setObjectName(QStringLiteral("pairStatus"));
    form->addRow(uiText("상태"), pairStatus_);

    auto *row = new QHBoxLayout;
    code_ = new QLineEdit(box);
    code_->setObjectName(QStringLiteral("code"));
    code_->setFont(monospacedFont());
    bindCodeFormatting(*code_);
    connect_ = plainButton(uiText("연결"), box);
    connect_->setObjectName(QStringLiteral("connect"));
    row->addWidget(code_, 1);
    row->addWidget(connect_);
    form->addRow(uiText("연결 코드"), row);
    // textChanged also fires for setText(), so the button follows the reformatting and the
    // emptying of the field too. ABCD-EFG has seven characters without its hyphen and keeps the
    // button off; ABCD-EFGH has eight and turns it on.
    connect(code_, &QLineEdit::textChanged, this,
            [this](const QString &text) { connect_->setEnabled(Pairing::normalize(text).size() == 8); });
    connect(code_, &QLineEdit::returnPressed, this, &HelperSettings::connectCode);
    connect(connect_, &QPushButton::clicked, this, &HelperSettings::connectCode);

    form->addRow(noteLabel(uiText("아이패드 Kestovar 앱 위쪽(연결 전) 또는 편집 → 배경 화면에 보이는 8글자예요."), box));
    return box;
}

QWidget *HelperSettings::nasSection()
{
    QGroupBox *box = new QGroupBox(uiText("NAS"), this);
    // The form layout is kept as a member because refresh() hides whole rows through it, label
    // included.
    nasForm_ = new QFormLayout(box);
    nasHost_ = new QLabel(box);
    nasHost_->setTextFormat(Qt::PlainText);
    nasStatus_ = new StatusLabel(box);
    nasStatus_->setObjectName(QStringLiteral("nasStatus"));
    nasForm_->addRow(nasHost_, nasStatus_);

    // Field and button share one container, so a single setRowVisible() call hides them together
    // with their label.
    otpRow_ = new QWidget(box);
    auto *row = new QHBoxLayout(otpRow_);
    row->setContentsMargins(0, 0, 0, 0);
    otp_ = new QLineEdit(otpRow_);
    otp_->setObjectName(QStringLiteral("otp"));
    otp_->setFont(monospacedFont());
    otp_->setPlaceholderText(uiText("휴대폰 인증 앱의 6자리"));
    confirm_ = plainButton(uiText("확인"), otpRow_);
    confirm_->setObjectName(QStringLiteral("confirm"));
    row->addWidget(otp_, 1);
    row->addWidget(confirm_);
    nasForm_->addRow(uiText("2단계 인증 코드"), otpRow_);
    otpNote_ = noteLabel(uiText("한 번 넣으면 이 컴퓨터를 \"신뢰하는 기기\"로 등록해서 다음부터는 코드 없이 연결돼요."), box);
    nasForm_->addRow(otpNote_);
    connect(otp_, &QLineEdit::textChanged, this, [this](const QString &text) { confirm_->setEnabled(acceptsOTP(text)); });
    connect(confirm_, &QPushButton::clicked, this, &HelperSettings::confirmOTP);

    nasButton_ = plainButton(QString(), box);
    nasButton_->setObjectName(QStringLiteral("nasButton"));
    nasForm_->addRow(nasButton_);
    connect(nasButton_, &QPushButton::clicked, this, [this] {
        if (actions_.showNASSettings)
            actions_.showNASSettings();
    });
    return box;
}

QWidget *HelperSettings::otherSection()
{
    QGroupBox *box = new QGroupBox(uiText("기타"), this);
    auto *form = otherForm_ = new QFormLayout(box);
    auto *setupAgain = plainButton(uiText("처음 설정 다시 보기…"), box);
    setupAgain->setObjectName(QStringLiteral("setupAgain"));
    form->addRow(setupAgain);
    connect(setupAgain, &QPushButton::clicked, this, [this] {
        if (actions_.showSetup)
            actions_.showSetup();
    });

    browsers_ = new QComboBox(box);
    browsers_->setObjectName(QStringLiteral("browsers"));
    form->addRow(uiText("즐겨찾기 가져오기"), browsers_);
    // activated comes from the user's choice and not from setCurrentIndex(), so refreshBrowsers()
    // cannot write a selection back to the server.
    connect(browsers_, &QComboBox::activated, this, [this](int index) {
        const QVariant raw = browsers_->itemData(index);
        // The first entry carries no data, and its null variant becomes nullopt, meaning no
        // browser. The other entries carry a browser's raw value.
        server_.setBookmarkBrowser(raw.isNull() ? std::nullopt : Browser::fromRawValue(raw.toString()));
    });

    // No button beside it: Linux has no permission to give, only a browser to run once.
    unreadableNote_ = noteLabel(uiText("브라우저의 즐겨찾기 파일을 읽을 수 없어요. 브라우저를 한 번 실행했는지, 이 사용자가 "
                                       "그 폴더를 읽을 수 있는지 확인해 주세요."),
                                box);
    unreadableNote_->setObjectName(QStringLiteral("unreadableNote"));
    form->addRow(unreadableNote_);

    form->addRow(noteLabel(uiText("트레이에 아이콘이 안 보이면: 데스크톱의 시스템 트레이를 켜 주세요(GNOME은 AppIndicator "
                                  "확장). 아이콘이 없어도 앱 메뉴에서 이 앱을 다시 열면 이 창이 떠요."),
                           box));
    return box;
}

bool HelperSettings::acceptsOTP(const QString &typed)
{
    // Counts code points instead of UTF-16 units, so a digit stored as a surrogate pair counts
    // once. "123 456" has six numeric characters and passes; "12345" does not.
    int numeric = 0;
    for (const char32_t c : typed.toUcs4())
        numeric += QChar::isNumber(c) ? 1 : 0;
    return numeric >= 6;
}

void HelperSettings::connectCode()
{
    // Enter in the field arrives here even while the button is disabled, so the length is checked
    // again.
    if (Pairing::normalize(code_->text()).size() != 8)
        return;
    server_.setPairingCode(code_->text());
    // Emptied only after the code has been handed over. The resulting textChanged also disables
    // the button.
    forgetText(*code_);
}

// Does not check the text itself: the confirm button that leads here is enabled only while
// acceptsOTP() holds, and Enter in this field is not connected.
void HelperSettings::confirmOTP()
{
    server_.nas().submitOTP(otp_->text());
    forgetText(*otp_);
}

void HelperSettings::refresh()
{
    // The order decides which state wins. A connected client comes before an earlier failure, and
    // a failure shows only while a pairing is stored; a stored pairing with neither counts as
    // searching.
    if (server_.clients() > 0)
        pairStatus_->set(uiText("연결됨"), QStringLiteral("checkmark.circle.fill"), tint::green());
    else if (server_.paired() && server_.pairFailed())
        pairStatus_->set(uiText("연결 코드가 맞지 않아요"), QStringLiteral("exclamationmark.circle"), tint::orange());
    else if (server_.paired())
        pairStatus_->set(uiText("찾는 중"), QStringLiteral("exclamationmark.circle"), tint::orange());
    else
        pairStatus_->set(uiText("연결 코드를 넣어 주세요"), QStringLiteral("exclamationmark.circle"), tint::orange());
    code_->setPlaceholderText(server_.paired() ? uiText("저장됨 (바꿀 때만 입력)") : uiText("예: ABCD-EFGH"));
    connect_->setEnabled(Pairing::normalize(code_->text()).size() == 8);

    const NASSource &nas = server_.nas();
    // Naming the status widget hides its whole row, so the host label goes with it when no NAS is
    // configured.
    nasForm_->setRowVisible(nasStatus_, nas.configured());
    nasHost_->setText(nas.host());
    // An unset info means no result has come yet, so it must be tested before its error is read.
    // An info without an error counts as connected.
    if (!nas.info())
        nasStatus_->set(uiText("확인 중"), QStringLiteral("clock"), shade::secondary(*this));
    else if (nas.info()->error)
        nasStatus_->set(*nas.info()->error, QStringLiteral("exclamationmark.triangle.fill"), tint::orange());
    else
        nasStatus_->set(uiText("연결됨"), QStringLiteral("checkmark.circle.fill"), tint::green());
    nasForm_->setRowVisible(otpRow_, nas.needsOTP());
    nasForm_->setRowVisible(otpNote_, nas.needsOTP());
    confirm_->setEnabled(acceptsOTP(otp_->text()));
    nasButton_->setText(nas.configured() ? uiText("NAS 연결 설정…") : uiText("NAS 연결하기…"));

    refreshBrowsers();
    otherForm_->setRowVisible(unreadableNote_, !server_.chromeReadable());
}

// Compares the list's entries with the installed browsers, refills it if they differ, and then
// selects the server's choice.
void HelperSettings::refreshBrowsers()
{
    const QSignalBlocker quiet(browsers_);
    // Filled anew only when the installed browsers changed: a refill would reset a choice
    // being made and close the open list, and the window is redrawn at every server change.
    const QList<Browser> installed = server_.platform().bookmarks->installed();
    QStringList wanted;
    for (const Browser browser : installed)
        wanted.append(browser.rawValue());
    QStringList shown;
    // Starts at 1 because entry 0 is the choice of no browser. With two browsers listed the count
    // is 3, and shown gets two values.
    for (int i = 1; i < browsers_->count(); ++i)
        shown.append(browsers_->itemData(i).toString());
    // The empty list needs its own test: with no browser installed, shown and wanted are both
    // empty and therefore equal, yet the first entry must still be added.
    if (browsers_->count() == 0 || shown != wanted) {
        browsers_->clear();
        browsers_->addItem(uiText("안 가져옴"));
        for (const Browser browser : installed)
            browsers_->addItem(browser == Browser::safari ? QStringLiteral("Safari") : QStringLiteral("Chrome"),
                               browser.rawValue());
    }
    const std::optional<Browser> &chosen = server_.bookmarkBrowser();
    // No choice selects entry 0. A chosen browser that is not in the list gives -1, which leaves
    // the box without a selection instead of showing entry 0.
    const int current = chosen ? browsers_->findData(chosen->rawValue()) : 0;
    if (browsers_->currentIndex() != current)
        browsers_->setCurrentIndex(current);
}

void HelperSettings::showEvent(QShowEvent *event)
{
    // The installed browsers are looked up only during a refresh, so showing the window picks up a
    // change made while it was hidden, even if no signal reported it.
    refresh();
    QWidget::showEvent(event);
}

} // namespace kest
