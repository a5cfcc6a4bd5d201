#pragma once

#include "app/launch_decision.h"
#include "app/window_makers.h"

#include <QObject>

#include <functional>
#include <memory>

namespace kest {

class Server;
class TrayIcon;

// What the shell is given from outside: the setup wizard's rule and the views of the
// wizard and the bookmark guide. Each may be empty: no wizard is then needed, and those
// windows show an empty area.
struct ShellParts {
    std::function<bool()> needsSetup;
    WindowContents contents;
    // Started by the wizard's own relaunch: finding the copy it replaces is no reopening.
    bool relaunchedBySetup = false;
};

// The helper's own parts: the wizard's rule and view and the bookmark guide, over the
// server, and whether this process was started by the wizard's relaunch.
ShellParts helperShellParts(Server &server);

// The application's face: the tray icon and its menu, the windows, and what happens once
// the event loop runs. Made after the server and gone before it.
class Shell : public QObject {
public:
    Shell(Server &server, ShellParts parts, QObject *parent = nullptr);
    ~Shell() override;

    // The launch decision, then the login item; once, when the event loop has started and
    // the stored pairing key has been looked for. A launch that replaced a running copy which
    // answered is the user opening the helper again: once it has taken over, the settings
    // window shows, paired or not (without a tray it is the only way in), unless the wizard
    // was opened.
    void finishLaunching();

    WindowMakers &windows() { return windows_; }

private:
    Server &server_;
    std::function<bool()> needsSetup_;
    bool relaunchedBySetup_;
    WindowMakers windows_;
    std::unique_ptr<TrayIcon> tray_;
};

// The launch decision on the setup flags in the server's preferences: the wizard, or
// setup marked finished and the settings window when no code is held. Gives the plan.
LaunchPlan decideAndShow(Server &server, WindowMakers &windows, const std::function<bool()> &needsSetup);

} // namespace kest
