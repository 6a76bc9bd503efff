#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace zep {
struct Edition;
namespace db {
class Connection;
}
}  // namespace zep

// The dashboard "Genel Durum": the registry at a glance, as numbers and the
// plots drawn from them.
namespace zep::dashboard {

struct Count {
    QString label;
    qint64 count = 0;
};

struct Figures {
    QDate today;
    qint64 persons = 0;
    qint64 active = 0;  // Tip not 0 ("Faal Değil" not ticked)
    // Active persons by belt (E25), in the belts' own order; then persons
    // with a belt the list does not hold, and with none.
    QList<Count> byBelt;
    // Active persons by age group: the age bands of C_BRANSADI (their ages
    // in full years today), then the ages outside every band and no birth date.
    QList<Count> byAge;
    // Active athletes older than the licence age limit without a licence number.
    qint64 licenceMissing = 0;
    // Active persons whose visa is missing this season (as the visa watch counts them).
    QString season;
    qint64 visaMissing = 0;
    // Persons registered (M2) in each of the last twelve months, this month last.
    QList<Count> newPerMonth;
};

// Reads the figures; a few grouped scans of the persons. Throws DbError.
Figures compute(db::Connection& c, const Edition& edition, const QDate& today);

// Full years between a birth date and a day.
int ageInYears(const QDate& birth, const QDate& on);

// "Oca 2026": the month as the plots label it.
QString monthLabel(int year, int month);

}  // namespace zep::dashboard
