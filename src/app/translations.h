#pragma once

#include <QString>

class QTranslator;

namespace kest {

// Installs the helper's translation for the user's language from `folder`
// ("kestovar_<language>.qm") and gives it; none when there is none, and every text is then
// shown as written.
QTranslator *installTranslations(const QString &folder);

// Where an installed helper keeps its translations.
QString installedTranslationsFolder();

} // namespace kest
