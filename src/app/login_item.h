#pragma once

#include <QString>

#include <optional>

namespace kest {

class Preferences;

// Starting with the session: an XDG autostart entry, written at the first launch of an
// installed helper and never removed. Desktops turn it off by deleting the user's entry or
// by marking it hidden; a later launch leaves both choices alone.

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

// Whether an autostart entry's text turns it off: "Hidden=true" or a desktop's own
// "X-<Desktop>-Autostart-enabled=false" (GNOME's, MATE's) in its main group.
bool autostartDisabled(const QByteArray &entry);

// The autostart entry as "<identifier>.desktop" in `autostartFolder`, for a program below
// `prefix`: written at the first launch (remembered in `preferences` once written);
// afterwards rewritten only when it still exists, is not turned off and would change (the
// program moved). A failure is dropped: the helper runs on as before and tries again at
// its next launch.
void registerLoginItem(const QString &programPath, const QString &prefix, const QString &autostartFolder,
                       Preferences &preferences);

// The user's autostart folder ($XDG_CONFIG_HOME/autostart) and the prefix of this build.
QString userAutostartFolder();
QString installPrefix();

} // namespace kest
