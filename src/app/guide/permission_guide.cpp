/*
 * Shows a waiting or a done state from the access object's readable flag, and runs a chain of
 * single waits while the window is visible. Showing it starts poll(), and each pass schedules
 * either another read and pass or, once readable, the closing step. wait_ holds the one pending
 * step and also marks the loop as running, so resetting it stops everything. The texts follow the
 * access object's signals and do not depend on the loop's timing.
 */
#include "app/guide/permission_guide.h"

#include "app/guide/bookmark_access.h"
#include "app/timing/waits.h"
#include "app/widgets/symbol.h"
#include "app/widgets/text_roles.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kest {

// Supplies the server's bookmark access and timer-driven waits; the other constructor takes both
// from its caller, so the loop can run on different ones.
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

    // Linux has no permission to give: the file appears once the browser has run.
    waitingPart_ = new QWidget;
    waitingPart_->setObjectName(QStringLiteral("waitingPart"));
    auto *waiting = new QVBoxLayout(waitingPart_);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->setSpacing(16);
    auto *explanation = wrappingLabel(
        QCoreApplication::translate("Guide", "브라우저를 한 번 실행하면 즐겨찾기 파일이 생겨요. 생기면 여기서 바로 가져와요."),
        TextRole::callout, tint::secondary());
    explanation->setObjectName(QStringLiteral("guideExplanation"));
    waiting->addWidget(explanation);

    auto *waitRow = new QHBoxLayout;
    auto *spinner = new QProgressBar;
    // An empty range turns the bar into a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(40, 8);
    auto *waitText = new QLabel(QCoreApplication::translate("Guide", "즐겨찾기 파일을 기다리는 중…"));
    waitText->setObjectName(QStringLiteral("waitingText"));
    waitText->setFont(roleFont(TextRole::callout));
    setTextColor(*waitText, tint::secondary());
    waitRow->addWidget(spinner);
    waitRow->addWidget(waitText);
    waitRow->addStretch();
    waiting->addLayout(waitRow);
    column->addWidget(waitingPart_);

    connect(access_.get(), &BookmarkAccess::readableChanged, this, &PermissionGuide::updateTexts);
    connect(access_.get(), &BookmarkAccess::browserChanged, this, &PermissionGuide::updateTexts);
    // The first call fills the labels and sets the height, so it comes after every widget has been
    // built.
    updateTexts();
}

PermissionGuide::~PermissionGuide()
{
    // The pending callback captures this, so it is dropped before the members go.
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
                             : QCoreApplication::translate("Guide", "브라우저를 한 번 열어 주세요"));
    subtitle_->setText(readable ? QCoreApplication::translate("Guide", "%1 즐겨찾기가 아이패드에 들어왔어요.").arg(browser)
                                : QCoreApplication::translate("Guide", "%1 즐겨찾기를 아이패드로 가져오려면 필요해요.").arg(browser));
    waitingPart_->setVisible(!readable);
    // The width stays at 400 and the texts wrap, so the height depends on their length and on
    // whether the waiting part is shown. It is worked out again after both have changed.
    setFixedHeight(layout()->totalHeightForWidth(400));
}

void PermissionGuide::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A further show event during a pending wait must not start a second chain.
    if (!wait_)
        poll();
}

void PermissionGuide::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    stopPolling();
}

// Runs one pass. If the file is unreadable at 0 s, it is read again at 2 s and the flag is checked
// at once. An outcome that arrives just after that check is seen by the pass at 4 s, and the
// window closes at 7 s.
void PermissionGuide::poll()
{
    using namespace std::chrono_literals;
    if (access_->readable()) {
        // From here the loop only moves forward: the window closes even if the flag drops.
        wait_ = waits_->after(3s, [this] {
            // Cleared first, so polling() already returns false while close_ runs.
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
