#pragma once

#include <QString>

#include <optional>

namespace kest {

// Starting with the session: an XDG autostart entry, written on every launch of an
// installed helper and never removed.

// Only a helper below the install prefix starts with the session, so a copy run from a
// build tree or the Downloads folder never registers. `prefix` ends with "/".
bool shouldRegister(const QString &programPath, const QString &prefix);

// The program as one quoted argument of a desktop entry's Exec key: the characters the
// launcher's quoting gives a meaning to are escaped, and every escape is escaped again for
// the string value, so a path with spaces, quotes, "$" or "`" stays one word and runs
// nothing else. None for a path holding a control character, which no entry can carry.
std::optional<QString> quotedExecArgument(const QString &programPath);

// The autostart entry that starts `programPath`; none when the path cannot be carried.
std::optional<QString> autostartEntry(const QString &programPath);

// Writes the autostart entry into `autostartFolder` as "<identifier>.desktop" when the
// program lies below `prefix`. A failure is dropped: the helper runs on as before.
void registerLoginItem(const QString &programPath, const QString &prefix, const QString &autostartFolder);

// The user's autostart folder ($XDG_CONFIG_HOME/autostart) and the prefix of this build.
QString userAutostartFolder();
QString installPrefix();

} // namespace kest
