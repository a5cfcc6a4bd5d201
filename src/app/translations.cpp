/*
 * Loads the translation that fits the default locale and installs it in the application object,
 * which must already exist.
 */
#include "app/translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace kest {

QTranslator *installTranslations(const QString &folder)
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(), QStringLiteral("kestovar"), QStringLiteral("_"), folder)
        && QCoreApplication::installTranslator(translator))
        return translator;
    // On success the application, as parent, frees the translator; a failed one is deleted here.
    delete translator;
    return nullptr;
}

QString installedTranslationsFolder()
{
    return QStringLiteral(KEST_INSTALL_PREFIX "/share/kestovar-helper/translations");
}

} // namespace kest
