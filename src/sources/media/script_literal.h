#pragma once

#include <QString>

namespace kest {

// `text` as a double-quoted string literal of the player scripting language: backslashes
// doubled first, then quotes, line feeds, returns and tabs escaped, so no value can end
// the literal early or change what the script does.
QString scriptStringLiteral(const QString &text);

} // namespace kest
