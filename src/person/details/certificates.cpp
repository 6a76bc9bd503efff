/*
 * Proposes certificate numbers and stores belt, coach and referee certificates for one person. The
 * certificate kind selects a table description and a counter, so the same code and SQL pattern
 * serve three tables with different key columns. proposedNumber only reads; writeCertificate
 * stores the row and, under 028, has advanceCounter move the counter inside the same transaction.
 * The caption hint and the grid are brought up to date after the commit, so they show stored
 * values.
 */
#include "person/details/certificates.h"

#include "core/context.h"
#include "core/dates.h"
#include "core/numbers.h"
#include "data/db.h"
#include "data/keys.h"
#include "data/rows.h"
#include "person/details/messages.h"

namespace zep::person::details {

namespace {
db::Counter counterOf(Certificate which)
{
    switch (which) {
        case Certificate::Belt:
            return db::Counter::BeltCertificate;
        case Certificate::Coach:
            return db::Counter::CoachCertificate;
        case Certificate::Referee:
            break;
    }
    return db::Counter::RefereeCertificate;
}
}  // namespace

const CertificateTable& tableOf(Certificate which)
{
    // Function statics are built once and live until the program ends, so callers may keep the
    // returned reference.
    static const CertificateTable belt{QStringLiteral("F_KUSAK"), QStringLiteral("Kus_Key"),
                                       QStringLiteral("Kusak_Key"), QStringLiteral("Kuşak")};
    static const CertificateTable coach{QStringLiteral("F_ANT"), QStringLiteral("Ant_Key"), QStringLiteral("Durum_Key"),
                                        QStringLiteral("Antrenör")};
    static const CertificateTable referee{QStringLiteral("F_HAKEM"), QStringLiteral("Hak_Key"),
                                          QStringLiteral("Durum_Key"), QStringLiteral("Hakem")};
    switch (which) {
        case Certificate::Belt:
            return belt;
        case Certificate::Coach:
            return coach;
        case Certificate::Referee:
            break;
    }
    return referee;
}

QString proposedNumber(db::Connection& c, Certificate which, qint64 personKey)
{
    const CertificateTable& t = tableOf(which);
    // An optional keeps "no readable number" apart from a number that happens to be 0.
    std::optional<qint64> largest;
    // Key 0 is a person not saved yet, who has no rows; the proposal then comes from the counter.
    if (personKey != 0) {
        for (const QSqlRecord& r :
             c.rows(QStringLiteral("SELECT KarNo FROM %1 WHERE Musteri_Key = ?").arg(t.table), {personKey})) {
            // Numbers that do not read as whole numbers are skipped.
            if (const auto n = numbers::parseInteger(db::text(r, QStringLiteral("KarNo"))))
                largest = largest ? std::max(*largest, *n) : *n;
        }
    }
    // The largest number itself is offered, without adding one: rows with 12 and 30 give 30. With
    // no readable number and a counter at 41 the offer is 42.
    return QString::number(largest ? *largest : db::counterValue(c, counterOf(which)) + 1);
}

bool advanceCounter(db::Connection& c, Certificate which, const QString& number)
{
    const auto n = numbers::parseInteger(number);
    const db::Counter counter = counterOf(which);
    // Just the direct successor counts: with the counter at 41, "42" moves it, while "41", "50" or
    // text leaves it alone.
    if (!n || *n != db::counterValue(c, counter) + 1)
        return false;
    db::setCounter(c, counter, *n);
    return true;
}

bool writeCertificate(Context& ctx, db::Connection& c, FormState& s, FormView& view, Certificate which,
                      const CertificateRow& row)
{
    const CertificateTable& t = tableOf(which);
    const bool is028 = ctx.edition.is("028");
    // A person holds a coach grade (and, except under 028, a referee grade)
    // once; the career grids refuse a second row, and so does this path.
    if (which != Certificate::Belt && !(which == Certificate::Referee && is028) &&
        c.count(QStringLiteral("SELECT count(*) FROM %1 WHERE Musteri_Key = ? AND Durum_Key = ?").arg(t.table),
                {s.personKey, row.gradeKey}) > 0) {
        ctx.prompts.plain(which == Certificate::Coach ? kDuplicateCoach : kDuplicateReferee);
        return false;
    }
    // Kept outside the try block because the hint may change only once the commit has succeeded.
    bool advanced = false;
    try {
        db::Transaction tx(c);
        // The key is taken inside the transaction, so a failed insert undoes the taking of it too.
        const qint64 key = db::takeKey(c, db::Counter::Detail);
        if (is028)
            advanced = advanceCounter(c, which, row.number);
        QVariantMap values{{t.key, key},
                           {QStringLiteral("KarNo"), row.number},
                           {QStringLiteral("Musteri_Key"), s.personKey},
                           {t.gradeKey, row.gradeKey},
                           {QStringLiteral("Tarih"), db::dateValue(row.date)},
                           {QStringLiteral("Yer"), row.place},
                           {QStringLiteral("Dip_No_Tar"), row.diploma}};
        // Stil is written for belts alone; the row's style is ignored for the other kinds.
        if (which == Certificate::Belt)
            values.insert(QStringLiteral("Stil"), row.style);
        db::insertRow(c, t.table, values);
        tx.commit();
    } catch (const db::DbError& e) {
        ctx.prompts.error(databaseErrorText(e.text()));
        return false;
    }
    if (advanced)
        view.setCaptionHint(t.caption, QString::number(db::counterValue(c, counterOf(which))));
    view.reloadGrid(t.table);
    return true;
}

}  // namespace zep::person::details
