#pragma once

#include "protocol/model/control_records.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kest {

struct FocusReading {
    std::optional<QList<FocusMode>> modes; // none when the mode file cannot be read or parsed
    std::optional<QString> active;         // read only when the modes are present
};

// Reads the focus database folder: "ModeConfigurations.json" for the modes and
// "Assertions.json" for the one that is on. The default Do Not Disturb mode is always
// listed, first, under its fixed name; the others follow by name in localized numeric order.
FocusReading readFocusModes(const QString &databaseDir);
// The same from the two files' bytes (none: the file could not be read).
FocusReading focusModesFrom(const std::optional<QByteArray> &configurationsFile,
                            const std::optional<QByteArray> &assertionsFile);

} // namespace kest
