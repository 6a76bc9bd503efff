/*
 * Works out the dashboard's figures from the person table for one given day: totals, active
 * persons by belt and by age, missing licences and visas, and new records of the last twelve
 * months. The database only groups and counts; ages, bands and months are decided here from the
 * grouped dates. Groups that fit no listed belt or band go into closing rows that appear only when
 * they are not empty, so no active person drops out of either list.
 */
#include "dashboard/dashboard.h"

#include "core/dates.h"
#include "core/edition.h"
#include "data/db.h"
#include "list/visawatch.h"

#include <QHash>

namespace zep::dashboard {

namespace {

const QString kActive = QStringLiteral("COALESCE(Tip, 0) <> 0");

}  // namespace

int ageInYears(const QDate& birth, const QDate& on)
{
    // A birthday not yet reached in the year of "on" takes one off: born 20.05.2010, on
    // 19.05.2024, 14 becomes 13. A birth on 29 February counts from 1 March in other years.
    int years = on.year() - birth.year();
    if (on.month() < birth.month() || (on.month() == birth.month() && on.day() < birth.day()))
        --years;
    return years;
}

QString monthLabel(int year, int month)
{
    static const char* names[] = {"Oca", "Şub", "Mar", "Nis", "May", "Haz", "Tem", "Ağu", "Eyl", "Eki", "Kas", "Ara"};
    return QString::fromUtf8(names[(month - 1) % 12]) + u' ' + QString::number(year);
}

Figures compute(db::Connection& c, const Edition& edition, const QDate& today)
{
    Figures f;
    f.today = today;
    // SUM over an empty table is null, so the outer COALESCE turns it into 0.
    if (const auto totals = c.first(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(CASE WHEN ") + kActive +
                                    QStringLiteral(" THEN 1 ELSE 0 END), 0) FROM C_MUSTERI"))) {
        f.persons = totals->value(0).toLongLong();
        f.active = totals->value(1).toLongLong();
    }

    // Belts, in the order of the belt list.
    QHash<QString, qint64> belts;
    for (const QSqlRecord& r : c.rows(QStringLiteral("SELECT TRIM(COALESCE(E25, '')), COUNT(*) FROM C_MUSTERI WHERE ") +
                                      kActive + QStringLiteral(" GROUP BY 1")))
        belts[r.value(0).toString()] += r.value(1).toLongLong();
    for (const QSqlRecord& r : c.rows(QStringLiteral("SELECT Kusak_Adi FROM KUSAK ORDER BY Kusak_Key"))) {
        const QString name = r.value(0).toString();
        // take() removes the belt from the hash: a name listed twice gets one row, and what is
        // left after the loop is the rest counted below.
        if (belts.contains(name) && !name.isEmpty())
            f.byBelt.append(Count{name, belts.take(name)});
    }
    const qint64 none = belts.take(QString());
    qint64 other = 0;
    for (qint64 n : std::as_const(belts))
        other += n;
    if (other)
        f.byBelt.append(Count{QStringLiteral("Diğer kuşaklar"), other});
    if (none)
        f.byBelt.append(Count{QStringLiteral("Kuşağı yok"), none});

    // Ages: the birth dates grouped, the ages worked out here.
    struct Band {
        QString name;
        int from, to;
    };
    QList<Band> bands;
    for (const QSqlRecord& r :
         c.rows(QStringLiteral("SELECT Durum, Yas1, Yas2 FROM C_BRANSADI WHERE Yas2 > 0 ORDER BY Yas1, Durum_Key")))
        bands.append(Band{r.value(0).toString(), r.value(1).toInt(), r.value(2).toInt()});
    QList<qint64> inBand(bands.size(), 0);
    qint64 outside = 0, noBirth = 0;
    const int limit = edition.licenceAgeLimit();
    for (const QSqlRecord& r :
         c.rows(QStringLiteral("SELECT M3, COUNT(*), SUM(CASE WHEN TRIM(COALESCE(E50, '')) <> '' AND "
                               "TRIM(COALESCE(E26, '')) = '' THEN 1 ELSE 0 END) FROM C_MUSTERI WHERE ") +
                kActive + QStringLiteral(" GROUP BY M3"))) {
        const qint64 n = r.value(1).toLongLong();
        const auto birth = dates::storedDate(r.value(0));
        if (!birth) {
            noBirth += n;
            continue;
        }
        const int age = ageInYears(*birth, today);
        bool placed = false;
        // The first band that fits wins; as the bands come ordered by Yas1, overlapping ones give
        // the person to the one starting lower.
        for (int i = 0; i < bands.size() && !placed; ++i)
            if (age >= bands[i].from && age <= bands[i].to) {
                inBand[i] += n;
                placed = true;
            }
        if (!placed)
            outside += n;
        // The licence rule of the person record counts the age its own way.
        const int licenceAge = dates::ageByDayCount(*birth, today);
        // Above 130 nothing is counted. value(2) holds the group's persons with E50 filled and E26
        // blank.
        if (licenceAge > limit && licenceAge <= 130)
            f.licenceMissing += r.value(2).toLongLong();
    }
    for (int i = 0; i < bands.size(); ++i)
        f.byAge.append(
            Count{QStringLiteral("%1 (%2-%3)").arg(bands[i].name).arg(bands[i].from).arg(bands[i].to), inBand[i]});
    if (outside)
        f.byAge.append(Count{QStringLiteral("Diğer yaşlar"), outside});
    if (noBirth)
        f.byAge.append(Count{QStringLiteral("Doğum tarihi yok"), noBirth});

    const list::VisaWatch visas(edition, today);
    f.season = visas.season();
    f.visaMissing = visas.count(c);

    // The last twelve months, this one last.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-11);
    // Grouped by day and counted into months here: a text function on the
    // date column would not read a date column of another engine.
    QHash<QString, qint64> months;
    // The range is half open: for 15.03.2024 it runs from 2023-04-01 up to but without 2024-04-01.
    // All persons count here, not only the active ones.
    for (const QSqlRecord& r :
         c.rows(QStringLiteral("SELECT M2, COUNT(*) FROM C_MUSTERI WHERE M2 >= ? AND M2 < ? GROUP BY M2"),
                {first.toString(Qt::ISODate), first.addMonths(12).toString(Qt::ISODate)}))
        if (const auto day = dates::storedDate(r.value(0)))
            months[day->toString(QStringLiteral("yyyy-MM"))] += r.value(1).toLongLong();
    for (int i = 0; i < 12; ++i) {
        const QDate m = first.addMonths(i);
        // A month with no persons is absent from the hash and value() gives 0, so twelve rows come
        // out.
        f.newPerMonth.append(
            Count{monthLabel(m.year(), m.month()), months.value(m.toString(QStringLiteral("yyyy-MM")))});
    }
    return f;
}

}  // namespace zep::dashboard
