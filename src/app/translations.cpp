/*
 * Tries Qt's qtbase catalogue for Turkish; a translator that loads is installed and stays owned by
 * the application, one that does not is deleted at once.
 */
#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zep::app {

bool loadQtTranslations(QCoreApplication& app)
{
    auto* qt = new QTranslator(&app);
    if (qt->load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt);
        return true;
    }
    delete qt;
    return false;
}

}  // namespace zep::app
