#include "app/guide/permission_guide.h"

#include "app/guide/bookmark_access.h"
#include "app/setup/setup_environment.h"
#include "app/timing/waits.h"
#include "app/widgets/app_drag_icon.h"
#include "app/widgets/bold_markup.h"
#include "app/widgets/symbol.h"
#include "app/widgets/text_roles.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kest {

namespace {

using namespace std::chrono_literals;

// A numbered step: the number in a tinted circle, then the text with its bold words.
QWidget *stepRow(int number, const QString &html, QWidget *beside = nullptr)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *badge = new QLabel(QString::number(number));
    badge->setFixedSize(24, 24);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(roleFont(TextRole::callout, QFont::Bold));
    const QColor accent = tint::accent();
    badge->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,0.18); border-radius: 12px;")
                             .arg(accent.red())
                             .arg(accent.green())
                             .arg(accent.blue()));
    layout->addWidget(badge, 0, Qt::AlignTop);
    QLabel *text = wrappingLabel(html, TextRole::body, {});
    text->setTextFormat(Qt::RichText);
    text->setObjectName(QStringLiteral("step%1").arg(number));
    layout->addWidget(text, 1, Qt::AlignTop);
    if (beside)
        layout->addWidget(beside, 0, Qt::AlignTop);
    return row;
}

} // namespace

PermissionGuide::PermissionGuide(Server &server, std::function<void()> close, QWidget *parent)
    : PermissionGuide(std::make_shared<ServerBookmarkAccess>(server), timerWaits(), std::move(close), parent)
{
}

PermissionGuide::PermissionGuide(std::shared_ptr<BookmarkAccess> access, std::shared_ptr<Waits> waits,
                                 std::function<void()> close, QWidget *parent)
    : QWidget(parent)
    , access_(std::move(access))
    , waits_(std::move(waits))
    , close_(std::move(close))
    , appName_(appDisplayName())
{
    setFixedWidth(400);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    symbol_ = new SymbolLabel(30);
    header->addWidget(symbol_, 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("guideTitle"));
    title_->setFont(roleFont(TextRole::title3, QFont::DemiBold));
    subtitle_ = wrappingLabel({}, TextRole::body, tint::secondary());
    subtitle_->setObjectName(QStringLiteral("guideSubtitle"));
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    header->addLayout(titles, 1);
    column->addLayout(header);

    waitingPart_ = new QWidget;
    waitingPart_->setObjectName(QStringLiteral("waitingPart"));
    auto *waiting = new QVBoxLayout(waitingPart_);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->setSpacing(16);
    explanation_ = wrappingLabel({}, TextRole::callout, tint::secondary());
    explanation_->setObjectName(QStringLiteral("guideExplanation"));
    waiting->addWidget(explanation_);

    auto *steps = new QVBoxLayout;
    steps->setSpacing(12);
    QWidget *first = stepRow(1, {});
    firstStep_ = first->findChild<QLabel *>(QStringLiteral("step1"));
    steps->addWidget(first);
    steps->addWidget(stepRow(2, boldMarkupToHtml(QCoreApplication::translate("Guide", "목록에 없으면 오른쪽 아이콘을 목록 위로 **끌어다 놓아요.**")),
                             new AppDragIcon(52)));
    steps->addWidget(stepRow(3, boldMarkupToHtml(QCoreApplication::translate("Guide", "컴퓨터가 **종료 후 다시 열기**를 물으면 눌러요. 다시 켜지면 끝이에요."))));
    waiting->addLayout(steps);

    auto *waitRow = new QHBoxLayout;
    auto *spinner = new QProgressBar;
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(40, 8);
    auto *waitText = new QLabel(QCoreApplication::translate("Guide", "허용되기를 기다리는 중…"));
    waitText->setFont(roleFont(TextRole::callout));
    setTextColor(*waitText, tint::secondary());
    auto *reopen = new QPushButton(QCoreApplication::translate("Guide", "시스템 설정 다시 열기"));
    reopen->setObjectName(QStringLiteral("reopenSettings"));
    connect(reopen, &QPushButton::clicked, this, [this] { access_->openDiskAccessSettings(); });
    waitRow->addWidget(spinner);
    waitRow->addWidget(waitText);
    waitRow->addStretch();
    waitRow->addWidget(reopen);
    waiting->addLayout(waitRow);
    column->addWidget(waitingPart_);

    connect(access_.get(), &BookmarkAccess::readableChanged, this, &PermissionGuide::updateTexts);
    connect(access_.get(), &BookmarkAccess::browserChanged, this, &PermissionGuide::updateTexts);
    updateTexts();
}

PermissionGuide::~PermissionGuide()
{
    stopPolling();
}

QString PermissionGuide::browserName() const
{
    const std::optional<Browser> browser = access_->browser();
    if (!browser)
        return QCoreApplication::translate("Guide", "브라우저");
    return browser->value() == Browser::chrome ? QStringLiteral("Chrome") : QStringLiteral("Safari");
}

void PermissionGuide::updateTexts()
{
    const bool readable = access_->readable();
    const QString browser = browserName();
    symbol_->setSymbol(readable ? symbols::check() : symbols::unlock(), readable ? tint::green() : tint::accent());
    title_->setText(readable ? QCoreApplication::translate("Guide", "다 됐어요!")
                             : QCoreApplication::translate("Guide", "한 번만 허용해 주세요"));
    subtitle_->setText(readable ? QCoreApplication::translate("Guide", "%1 즐겨찾기가 아이패드에 들어왔어요.").arg(browser)
                                : QCoreApplication::translate("Guide", "%1 즐겨찾기를 아이패드로 가져오려면 필요해요.").arg(browser));
    explanation_->setText(
        QCoreApplication::translate("Guide", "%1의 즐겨찾기 파일은 컴퓨터가 보호하고 있어요. %2가 읽을 수 있게 허용해 주세요. 즐겨찾기 막대만 읽고, 컴퓨터 밖으로 보내지 않아요.")
            .arg(browser, appName_));
    firstStep_->setText(
        boldMarkupToHtml(QCoreApplication::translate("Guide", "방금 열린 **시스템 설정** 창의 목록에서 **%1** 옆 스위치를 켜요.")).arg(appName_.toHtmlEscaped()));
    waitingPart_->setVisible(!readable);
    setFixedHeight(layout()->totalHeightForWidth(400));
}

void PermissionGuide::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!wait_)
        poll();
}

void PermissionGuide::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    stopPolling();
}

void PermissionGuide::poll()
{
    if (access_->readable()) {
        // From here the loop only moves forward: the window closes even if the flag drops.
        wait_ = waits_->after(3s, [this] {
            wait_.reset();
            if (close_)
                close_();
        });
        return;
    }
    wait_ = waits_->after(2s, [this] {
        access_->readAgain();
        poll();
    });
}

void PermissionGuide::stopPolling()
{
    wait_.reset();
}

} // namespace kest
