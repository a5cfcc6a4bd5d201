#pragma once

#include <QString>

namespace kest {

// The argument the relaunched helper gets: it was started by the wizard, not by the user
// opening it again.
inline constexpr char relaunchedArgument[] = "--relaunched-by-setup";

// Starts a detached shell that runs `program` again one second later, with
// `relaunchedArgument`. The path reaches the shell as its $0, never inside the script, so
// no character of it is read as shell syntax. False when the shell could not be started.
bool startRelaunch(const QString &program);

// Restarts the helper: the relaunch of its own executable, then the application quits,
// whether or not the shell started (the user can then open it by hand).
void relaunchApp();

} // namespace kest
