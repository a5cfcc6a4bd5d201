#pragma once

#include "app/setup/setup_environment.h"

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kest {

class PageSlider;
class Server;
class SetupModel;

// The first-run wizard's window content, 520 x 460: a header with the step counter and
// progress bar, the page of the shown step (or the summary once finished) and the footer's
// buttons. Its model lives as long as the view; the watch loop runs only while the view is
// shown. `close` runs from the summary's "시작하기" alone.
class SetupView : public QWidget {
    Q_OBJECT
public:
    SetupView(SetupEnvironment env, std::function<void()> close, QWidget *parent = nullptr);
    // The helper's wizard on the given server.
    SetupView(Server &server, std::function<void()> close, QWidget *parent = nullptr);
    ~SetupView() override;

    SetupModel &model() const { return *model_; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *makePage();
    // Shows the page of the model's state; Tab goes through it before the footer.
    void showPage(bool slide);
    void shownChanged();
    void updateHeader();
    void updateFooter();

    SetupModel *model_;
    std::function<void()> close_;
    QLabel *counter_;
    QProgressBar *progress_;
    PageSlider *pages_;
    QPushButton *skipButton_;
    QPushButton *actionButton_;
    QPushButton *startButton_;
};

} // namespace kest
