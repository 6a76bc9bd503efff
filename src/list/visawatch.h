#pragma once

#include "core/edition.h"
#include "data/db.h"
#include "data/personset.h"
#include "reports/band.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace zep::list {

// The visa a licence or a certificate must carry today: the year, or under
// sport code "052" the season (two years joined by a hyphen, turning on
// 1 October), as the licence rows give the visa year.
QString currentVisaSeason(const Edition& edition, const QDate& today);

// An active person whose athlete licence has no visa for the current season,
// or whose coach or referee visa year is behind it, with what is missing.
struct VisaLapse {
    qint64 key = 0;
    QString name;            // Ad_Soyad
    QString registryNumber;  // Vergi_Numarasi
    QString licenceNumber;   // E26
    QStringList missing;     // "Lisans vizesi yok", "Antrenörlük vizesi 2025", ...
};

// Which persons need a visa, read the way the person record holds them: an
// athlete is a person with a licence number (E26), whose visa year is E67; a
// coach has a coach grade (E52) with the visa year E69, a referee a referee
// grade (E51) with E68. Under sport code "052" those two columns hold grade
// lists instead of years, so only licences are looked at. Inactive persons
// (Tip 0 or empty, "Faal Değil") need none.
class VisaWatch {
public:
    VisaWatch(const Edition& edition, const QDate& today);

    const QString& season() const { return season_; }

    // The lapsed persons as a person set (Turkish name order), for the count
    // and for whoever prints or lists them.
    db::PersonSet lapsedSet(db::Engine engine) const;
    qint64 count(db::Connection& connection) const;
    // Every lapsed person with what is missing. Throws db::DbError.
    QList<VisaLapse> read(db::Connection& connection) const;
    // What is missing for one person row (empty: nothing).
    QStringList missingFor(const QVariant& licenceNumber, const QVariant& licenceVisa, const QVariant& coachGrade,
                           const QVariant& coachVisa, const QVariant& refereeGrade, const QVariant& refereeVisa,
                           const QVariant& active) const;

    // The printed list: one line a person under the season's title.
    reports::Report report(const QList<VisaLapse>& lapses, const QString& date) const;

private:
    QString behind(const QString& what, const QVariant& visa) const;

    Edition edition_;
    QString season_;
    int year_ = 0;
    int seasonStart_ = 0;  // the first year of the season
};

}  // namespace zep::list
