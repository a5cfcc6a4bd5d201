#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace kest {

class Server;

// Builds the content of a window made elsewhere: the setup wizard's view and the bookmark
// guide's view. It gets the window (as parent) and the action that closes that window.
using WindowContent = std::function<QWidget *(QWidget *window, std::function<void()> close)>;

struct WindowContents {
    WindowContent setup;
    WindowContent guide;
};

// The windows the helper makes itself, each held by one reference. The settings and NAS
// windows are made once and kept, with their field texts, while closed; the setup and
// guide windows are made anew at every showing, the previous one closed and released.
// The two scene windows, pairing and NAS, are made at their first opening and kept.
// Main thread only.
class WindowMakers : public QObject {
public:
    WindowMakers(Server &server, WindowContents contents, std::function<void()> quit, QObject *parent = nullptr);
    ~WindowMakers() override;

    void showHelperSettings();
    // Forgets the open wizard without treating it as closed by the user, marks setup as
    // begun and opens a new one.
    void showSetup();
    void showNASSettings();
    // A new guide at the top right of the screen, above other windows.
    void showBookmarkImportGuide();
    // The wizard's finishing button: setup is done, then the window closes.
    void closeSetupWindow();
    void closeBookmarkGuideWindow();
    // The NAS scene window the menu opens; separate fields from the settings' NAS window.
    void openNASScene();

    QWidget *settingsWindow() const { return settings_; }
    QWidget *setupWindow() const { return setup_; }
    QWidget *nasSettingsWindow() const { return nasSettings_; }
    QWidget *bookmarkGuideWindow() const { return guide_; }
    QWidget *nasSceneWindow() const { return nasScene_; }
    // The pairing scene window; no part of the helper opens it.
    QWidget *pairSceneWindow();

private:
    void markSetup(bool done);
    // The NAS window held by `held`, made at its first use.
    QWidget *keptNASWindow(QPointer<QWidget> &held);

    Server &server_;
    WindowContents contents_;
    std::function<void()> quit_;
    QPointer<QWidget> settings_;
    QPointer<QWidget> setup_;
    QPointer<QWidget> nasSettings_;
    QPointer<QWidget> guide_;
    QPointer<QWidget> pairScene_;
    QPointer<QWidget> nasScene_;
};

} // namespace kest
