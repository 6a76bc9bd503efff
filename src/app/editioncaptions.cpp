/*
 * Gives the main window one fixed set of captions, the same whatever edition is passed in. of()
 * fills a fresh struct and returns it by value, so callers can keep or change their copy.
 */
#include "app/editioncaptions.h"

#include "core/edition.h"

namespace zep::app {

EditionCaptions EditionCaptions::of(const Edition& edition)
{
    // This edition's values; the other sport codes have none of their own yet.
    Q_UNUSED(edition);
    EditionCaptions c;
    c.registryBodySize = QStringLiteral(" Zorvan Beden No");
    c.registryShoeSize = QStringLiteral(" Zorvan Ayakkabı No");
    c.recordBodySize = QStringLiteral("Zorvan Beden No");
    c.recordShoeSize = QStringLiteral("Zorvan Ayak.No");
    c.examButton = QStringLiteral("Kuşak İmtihanı");
    c.resultListTitle = QStringLiteral("Kuşak İmtihan Sonuçları Listesi");
    c.resultListFederation = QStringLiteral("ZORVAN FEDERASYONU");
    c.resultListSpacedFederation = QStringLiteral("T ü r k i y e   Z o r v a n   F e d e r a s y o n u");
    // The field starts as false, so without this line the logos would be off.
    c.resultListLogos = true;
    return c;
}

}  // namespace zep::app
