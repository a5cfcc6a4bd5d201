/*
 * Swaps pages inside one widget, at once or with two parallel position animations. showPage first
 * ends any running slide, so at most two pages exist at a time; finishSlide serves both the
 * natural end and an early one.
 */
#include "app/widgets/page_slider.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QResizeEvent>

namespace kest {

PageSlider::PageSlider(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PageSlider::showPage(QWidget *page, bool slide)
{
    finishSlide();
    QWidget *old = page_;
    page_ = page;
    page->setParent(this);
    page->setGeometry(rect());
    page->show();
    if (!old)
        return;
    // With no slide wanted, or nobody to see it, the old page is deleted straight away.
    if (!slide || !isVisible()) {
        delete old;
        return;
    }
    leaving_ = old;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int w = width();
    auto *group = new QParallelAnimationGroup(this);
    auto move = [group](QWidget *widget, QPoint from, QPoint to) {
        auto *animation = new QPropertyAnimation(widget, "pos", group);
        animation->setDuration(450);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setStartValue(from);
        animation->setEndValue(to);
        group->addAnimation(animation);
    };
    // Left to right at width 400, the new page goes from 400 to 0 and the old one from 0 to -400;
    // right to left mirrors both.
    move(page, QPoint(rtl ? -w : w, 0), QPoint(0, 0));
    move(old, QPoint(0, 0), QPoint(rtl ? w : -w, 0));
    page->move(rtl ? -w : w, 0);
    connect(group, &QParallelAnimationGroup::finished, this, [this] { finishSlide(); });
    slide_ = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void PageSlider::finishSlide()
{
    if (slide_)
        slide_->stop();
    // The QPointer becomes null with the deletion, so a repeated call deletes nothing.
    delete leaving_;
    if (page_)
        page_->setGeometry(rect());
}

void PageSlider::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // During a slide the animations own the position; finishSlide fits the page to the size
    // reached by then.
    if (page_ && !slide_)
        page_->setGeometry(rect());
}

} // namespace kest
