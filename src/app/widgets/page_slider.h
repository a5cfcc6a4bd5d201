#pragma once

#include <QPointer>
#include <QWidget>

class QParallelAnimationGroup;

namespace kest {

// Shows one page at a time; a new page can push in from the trailing edge while the old
// one leaves toward the leading edge.
class PageSlider : public QWidget {
    Q_OBJECT
public:
    explicit PageSlider(QWidget *parent = nullptr);

    // Takes the page; the previous one is deleted once it has left.
    void showPage(QWidget *page, bool slide);
    QWidget *page() const { return page_; }
    // Ends a slide at once, as it would end.
    void finishSlide();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> page_;
    QPointer<QWidget> leaving_;
    QPointer<QParallelAnimationGroup> slide_;
};

} // namespace kest
