#pragma once

#include <QByteArray>
#include <QDeadlineTimer>

class QProcess;

namespace kest {

// Makes the child lead a process group of its own once started, so that ending it also
// ends what it started.
void leadOwnProcessGroup(QProcess &process);

// Waits for a started child to end by itself, appending its standard output to `output`
// when given. A child still running at the deadline, or once the helper is ending
// (`HelperEnding`), is killed with its group. Returns whether it ended by itself.
// Blocking: call it from a worker.
bool awaitChild(QProcess &process, QDeadlineTimer deadline, QByteArray *output = nullptr);

} // namespace kest
