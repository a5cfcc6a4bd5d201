#pragma once

namespace kest {

// The helper's one way to end: the menu's "종료", the settings window's "도우미 종료", the
// wizard's relaunch and the end signals (QuitSignals) all come here. The event loop returns
// and main's objects go in order: the shell, then the server, whose workers are told to end
// their children instead of waiting for them.
void quitHelper();

} // namespace kest
