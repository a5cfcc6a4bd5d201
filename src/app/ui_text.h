#pragma once

#include <QCoreApplication>
#include <QString>

namespace kest {

// A text the user reads, looked up with the Korean text itself as the key: the translation
// for the user's language when one is installed, else the text as written.
inline QString uiText(const char *korean)
{
    return QCoreApplication::translate("Kestovar", korean);
}

} // namespace kest
