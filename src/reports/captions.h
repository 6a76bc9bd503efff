#pragma once

#include "core/edition.h"

#include <QString>

namespace zep::reports {

// The texts the edition writes into the documents at start-up: the sport's
// size captions of the registry document and the federation's names and logos
// of the exam result list.
struct ReportCaptions {
    QString bodySize;          // " Zorvan Beden No"
    QString shoeSize;          // " Zorvan Ayakkabı No"
    QString examListTitle;     // "Kuşak İmtihan Sonuçları Listesi"
    QString federationUpper;   // "ZORVAN FEDERASYONU"
    QString federationSpaced;  // "T ü r k i y e   Z o r v a n   F e d e r a s y o n u"
    bool logos = true;

    static ReportCaptions forEdition(const Edition& edition);
};

// "ZORVAN" -> "Zorvan" (Turkish casing: İ -> i, I -> ı).
QString sportWord(const QString& upperName);
// Every letter followed by one blank, every word gap widened to three blanks.
QString letterSpaced(const QString& text);

}  // namespace zep::reports
