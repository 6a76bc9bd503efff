#include "app/formats.h"

#include <QLocale>

namespace zep::app {

void applyProgramFormats()
{
    // The program's formats stand apart from the system's: a fixed locale for
    // Qt's own widgets, and every date the program shows goes through shortDate().
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
}

QString shortDate(const QDate& date)
{
    return date.isValid() ? date.toString(formats::kShortDate) : QString();
}

QString dateLine(const QDate& today)
{
    return QStringLiteral("Tarih : ") + shortDate(today);
}

}  // namespace zep::app
