/*
 * Lays out the wizard window and translates between its model and its widgets. Clicks go to the
 * model or to perform; the model's signals come back to swap the page and to refresh the header
 * and footer. Showing the view starts the model's watch loop and hiding it stops the loop, so
 * grants are polled only while someone can see the result.
 */
#include "app/setup/setup_view.h"

#include "app/setup/finished_page.h"
#include "app/setup/setup_model.h"
#include "app/setup/step_page.h"
#include "app/widgets/page_slider.h"
#include "app/widgets/text_roles.h"
#include "app/widgets/symbol.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kest {

SetupView::SetupView(Server &server, std::function<void()> close, QWidget *parent)
    : SetupView(SetupEnvironment::forHelper(server), std::move(close), parent)
{
}

SetupView::SetupView(SetupEnvironment env, std::function<void()> close, QWidget *parent)
    : QWidget(parent)
    , model_(new SetupModel(std::move(env), this))
    , close_(std::move(close))
{
    setFixedSize(520, 460);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QVBoxLayout;
    header->setContentsMargins(24, 20, 24, 12);
    header->setSpacing(8);
    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel(QCoreApplication::translate("Setup", "%1 시작하기").arg(appDisplayName()));
    title->setFont(roleFont(TextRole::headline));
    counter_ = new QLabel;
    counter_->setObjectName(QStringLiteral("stepCounter"));
    counter_->setFont(roleFont(TextRole::callout));
    setTextColor(*counter_, tint::secondary());
    titleRow->addWidget(title);
    titleRow->addStretch();
    titleRow->addWidget(counter_);
    header->addLayout(titleRow);
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setRange(0, setupStepCount);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(6);
    header->addWidget(progress_);
    column->addLayout(header);

    pages_ = new PageSlider;
    column->addWidget(pages_, 1);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(24, 14, 24, 14);
    skipButton_ = new QPushButton(QCoreApplication::translate("Setup", "건너뛰기"));
    skipButton_->setObjectName(QStringLiteral("skipButton"));
    actionButton_ = new QPushButton;
    actionButton_->setObjectName(QStringLiteral("actionButton"));
    startButton_ = new QPushButton(QCoreApplication::translate("Setup", "시작하기"));
    startButton_->setObjectName(QStringLiteral("startButton"));
    startButton_->setDefault(true);
    for (QPushButton *button : {skipButton_, actionButton_, startButton_})
        button->setAutoDefault(false);
    footer->addWidget(skipButton_);
    footer->addStretch();
    footer->addWidget(actionButton_);
    footer->addWidget(startButton_);
    column->addLayout(footer);

    connect(skipButton_, &QPushButton::clicked, model_, &SetupModel::skip);
    connect(actionButton_, &QPushButton::clicked, this, [this] {
        if (model_->shown())
            perform(*model_->shown(), model_->environment());
    });
    connect(startButton_, &QPushButton::clicked, this, [this] {
        if (close_)
            close_();
    });
    connect(model_, &SetupModel::shownChanged, this, &SetupView::shownChanged);
    connect(model_, &SetupModel::celebratingChanged, this, [this] {
        // The cast gives null on the summary page, which has nothing to celebrate. The model
        // signals a celebration's end before it advances, so this still reaches the page that was
        // celebrating.
        if (auto *page = qobject_cast<StepPage *>(pages_->page()))
            page->setCelebrating(model_->celebrating());
        updateFooter();
    });

    // The first page comes without a slide.
    showPage(false);
    // The model chose its first step in its own constructor, before the connections above existed,
    // so the header and footer are filled by hand once.
    updateHeader();
    updateFooter();
}

SetupView::~SetupView()
{
    // A celebration cut short moves the model on; the pages are going anyway.
    model_->disconnect(this);
    // The model is a child object, which the base destructor deletes after this body, so it is
    // still alive here.
    model_->stopWatching();
}

QWidget *SetupView::makePage()
{
    if (model_->shown())
        return new StepPage(*model_->shown(), *model_);
    return new FinishedPage(*model_);
}

void SetupView::showPage(bool slide)
{
    QWidget *page = makePage();
    pages_->showPage(page, slide);
    // A page made after the footer joins the end of the window's Tab order, behind the
    // footer: the buttons go in right after the page's last control, the last button
    // first, since Qt skips a move that leaves the order the same read as a ring (which
    // moving the first button alone would).
    QWidget *lastControl = nullptr;
    // Walks the focus chain from the page until it leaves the page's descendants, remembering the
    // last widget that can take focus; labels and other NoFocus widgets are passed over.
    for (QWidget *next = page->nextInFocusChain(); page->isAncestorOf(next); next = next->nextInFocusChain())
        if (next->focusPolicy() != Qt::NoFocus)
            lastControl = next;
    if (!lastControl)
        return;
    // Each call places its button directly after lastControl, pushing back those placed before:
    // first start, then action, start, and finally skip, action, start, which is the footer's
    // order from left to right.
    for (QPushButton *button : {startButton_, actionButton_, skipButton_})
        QWidget::setTabOrder(lastControl, button);
}

void SetupView::shownChanged()
{
    showPage(true);
    updateHeader();
    updateFooter();
}

void SetupView::updateHeader()
{
    const std::optional<SetupStep> shown = model_->shown();
    counter_->setVisible(shown.has_value());
    if (shown)
        counter_->setText(
            QCoreApplication::translate("Setup", "%1 / %2").arg(stepIndex(*shown) + 1).arg(setupStepCount));
    // The bar counts the steps before the shown one, the counter includes it: on the disk step,
    // index 5, the counter reads "6 / 6" and the bar stands at 5 of 6. Only the summary fills the
    // bar, with the counter hidden.
    progress_->setValue(shown ? stepIndex(*shown) : setupStepCount);
}

void SetupView::updateFooter()
{
    const std::optional<SetupStep> shown = model_->shown();
    skipButton_->setVisible(shown.has_value());
    startButton_->setVisible(!shown);
    // The connect step gets no action button, as perform does nothing for it.
    const bool hasAction = shown && *shown != SetupStep::connect;
    actionButton_->setVisible(hasAction);
    if (hasAction)
        actionButton_->setText(stepActionTitle(*shown));
    // While a grant is celebrated the old step is still shown, so a click would request a
    // permission already given.
    actionButton_->setEnabled(!model_->celebrating());
}

void SetupView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first tick runs inside this call, so grants changed while the view was hidden are picked
    // up at once.
    model_->startWatching();
}

void SetupView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    model_->stopWatching();
    // Must follow stopWatching: ending a celebration there can advance the model and start a new
    // slide, which this call then completes.
    pages_->finishSlide();
}

void SetupView::keyPressEvent(QKeyEvent *event)
{
    // Qt reports the main key as Key_Return and the keypad's as Key_Enter. On a step page neither
    // is handled here, so both go on to the base class.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !model_->shown()) {
        startButton_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace kest
