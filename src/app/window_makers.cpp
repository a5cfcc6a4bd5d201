#include "app/window_makers.h"

#include "app/helper_settings.h"
#include "app/nas_settings.h"
#include "app/ormelin_app.h"
#include "app/pair_settings.h"
#include "app/ui_text.h"
#include "app/window_frame.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "server/server.h"

#include <QGuiApplication>
#include <QScreen>

namespace kest {

namespace {

// Until the wizard or the guide is plugged in, its window shows an empty area of its size.
QWidget *contentOrPlaceholder(const WindowContent &content, QWidget *window, std::function<void()> close,
                              QSize placeholderSize)
{
    if (content)
        if (QWidget *made = content(window, std::move(close)))
            return made;
    auto *empty = new QWidget(window);
    empty->setFixedSize(placeholderSize);
    return empty;
}

// A window that is replaced goes without a close event and is released once the event
// that led here has been handled (it may be one of its own buttons).
void releaseWindow(QPointer<QWidget> &window)
{
    if (window) {
        window->hide();
        window->deleteLater();
    }
    window.clear();
}

constexpr int guideMargin = 24;

// The dismiss action of a kept window: closes whatever window the reference holds then.
std::function<void()> closer(QPointer<QWidget> &held)
{
    return [&held] {
        if (held)
            held->close();
    };
}

} // namespace

WindowMakers::WindowMakers(Server &server, WindowContents contents, std::function<void()> quit, QObject *parent)
    : QObject(parent)
    , server_(server)
    , contents_(std::move(contents))
    , quit_(std::move(quit))
{
}

WindowMakers::~WindowMakers()
{
    for (QPointer<QWidget> *window : {&settings_, &setup_, &nasSettings_, &guide_, &pairScene_, &nasScene_})
        delete window->data();
}

void WindowMakers::showHelperSettings()
{
    if (!settings_) {
        SettingsActions actions{
            .showNASSettings = [this] { showNASSettings(); },
            .showSetup = [this] { showSetup(); },
            .quit = quit_,
        };
        // A fixed title, the same in every language.
        settings_ = makeWindow(QString::fromLatin1(OrmelinApp::name), new HelperSettings(server_, std::move(actions)));
        centreOnScreen(*settings_);
    }
    bringToFront(*settings_);
}

void WindowMakers::showSetup()
{
    releaseWindow(setup_);
    markSetup(false);
    auto *window = new SetupWindow([this] { markSetup(true); });
    const QSize size(520, 460);
    QWidget *content = contentOrPlaceholder(contents_.setup, window, [this] { closeSetupWindow(); }, size);
    setup_ = makeWindow(uiText("처음 설정"), content, window, size);
    centreOnScreen(*setup_);
    bringToFront(*setup_);
}

void WindowMakers::showNASSettings()
{
    bringToFront(*keptNASWindow(nasSettings_));
}

void WindowMakers::showBookmarkImportGuide()
{
    releaseWindow(guide_);
    auto *window = new QWidget;
    QWidget *content =
        contentOrPlaceholder(contents_.guide, window, [this] { closeBookmarkGuideWindow(); }, {400, 300});
    // The guide is 400 wide and as tall as its state needs: the window follows its size.
    guide_ = makeWindow(uiText("즐겨찾기 가져오기"), content, window, QSize());
    centreOnScreen(*guide_);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (screen)
        guide_->setWindowFlag(Qt::WindowStaysOnTopHint);
    bringToFront(*guide_);
    if (screen) {
        // 24 points from the top and the right of the usable area.
        const QRect usable = screen->availableGeometry();
        const int width = guide_->frameGeometry().width();
        guide_->move(usable.x() + usable.width() - width - guideMargin, usable.y() + guideMargin);
    }
}

void WindowMakers::closeSetupWindow()
{
    markSetup(true);
    if (setup_)
        setup_->close(); // writes the same flags once more
}

void WindowMakers::closeBookmarkGuideWindow()
{
    if (guide_)
        guide_->close();
}

void WindowMakers::openNASScene()
{
    bringToFront(*keptNASWindow(nasScene_));
}

QWidget *WindowMakers::keptNASWindow(QPointer<QWidget> &held)
{
    if (!held) {
        held = makeWindow(uiText("NAS 연결"), new NASSettings(server_.nas(), closer(held)));
        centreOnScreen(*held);
    }
    return held;
}

QWidget *WindowMakers::pairSceneWindow()
{
    if (!pairScene_) {
        pairScene_ = makeWindow(uiText("아이패드 연결"), new PairSettings(server_, closer(pairScene_)));
        centreOnScreen(*pairScene_);
    }
    return pairScene_;
}

void WindowMakers::markSetup(bool done)
{
    Preferences &preferences = server_.preferences();
    preferences.setValue(QString::fromLatin1(prefkey::setupDone), done);
    preferences.setValue(QString::fromLatin1(prefkey::setupStarted), !done);
}

} // namespace kest
