#pragma once

#include "protocol/model/control_records.h"

#include <QByteArray>

namespace kest {

// The workflow of a focus shortcut as a binary property list ("bplist00"): one action that
// turns the mode on or off. Empty when it cannot be serialised.
QByteArray focusShortcutWorkflow(const FocusMode &mode, bool on);

} // namespace kest
