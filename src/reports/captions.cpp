/*
 * Derives the report captions from the edition's upper-case sport name. forEdition lowers the name
 * to a title-case word once and puts it into the size captions and the spaced federation line,
 * while the upper-case federation name takes it unchanged.
 */
#include "reports/captions.h"

#include <QLocale>
#include <QStringList>

namespace zep::reports {

QString sportWord(const QString& upperName)
{
    if (upperName.isEmpty())
        return {};
    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    return upperName.left(1) + turkish.toLower(upperName.mid(1));
}

QString letterSpaced(const QString& text)
{
    QStringList words;
    // Runs of blanks leave no empty word behind, so the gaps between words stay equally wide.
    for (const QString& w : text.split(u' ', Qt::SkipEmptyParts)) {
        QStringList letters;
        for (QChar c : w)
            letters.append(QString(c));
        words.append(letters.join(u' '));
    }
    return words.join(QStringLiteral("   "));
}

ReportCaptions ReportCaptions::forEdition(const Edition& edition)
{
    const QString word = sportWord(edition.sportName);
    ReportCaptions c;
    c.bodySize = QStringLiteral(" %1 Beden No").arg(word);
    c.shoeSize = QStringLiteral(" %1 Ayakkabı No").arg(word);
    c.examListTitle = QStringLiteral("Kuşak İmtihan Sonuçları Listesi");
    c.federationUpper = edition.sportName + QStringLiteral(" FEDERASYONU");
    c.federationSpaced = letterSpaced(QStringLiteral("Türkiye %1 Federasyonu").arg(word));
    c.logos = true;
    return c;
}

}  // namespace zep::reports
