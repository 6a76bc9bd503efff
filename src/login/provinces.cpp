/*
 * Gives two provinces their new names and tidies the names of people in the same pass. A count of
 * the old names in the province table decides whether the rest runs at all. If it does, the table,
 * the people and the club's own region are changed in one transaction, and the user is told only
 * after the commit. Login::open() calls it on a writable connection, before it reads the users.
 */
#include "login/provinces.h"

#include "core/prompts.h"
#include "data/clubs.h"
#include "data/db.h"
#include "login/texts.h"

namespace zep::login {

namespace {

const QString kAfyon = QStringLiteral("AFYON");
const QString kIcel = QStringLiteral("İÇEL");
const QString kAfyonNew = QStringLiteral("AFYONKARAHİSAR");
const QString kIcelNew = QStringLiteral("MERSİN");

// Double blanks become single ones and the ends lose their blanks (and any
// other control characters there).
QString tidy(QString name)
{
    // Each pass takes out one blank and searches again from the start, so longer runs shrink step
    // by step: three blanks become two, then one.
    for (qsizetype at = name.indexOf(QLatin1String("  ")); at >= 0; at = name.indexOf(QLatin1String("  ")))
        name.remove(at, 1);
    qsizetype b = 0;
    qsizetype e = name.size();
    // A name of blanks alone ends with b == e, and mid() then gives an empty string.
    while (b < e && name[b].unicode() <= ' ')
        ++b;
    while (e > b && name[e - 1].unicode() <= ' ')
        --e;
    return name.mid(b, e - b);
}

// Only the first row holding the old name is renamed; a second copy waits for the next login.
void renameFirst(db::Connection& c, const QString& from, const QString& to)
{
    const auto row =
        c.first(QStringLiteral("SELECT Durum_Key, Durum FROM C_UYELIKTURU WHERE Durum = ? ORDER BY Durum_Key"), {from});
    // The comparison in C++ is exact whatever collation the column has; a row that SQL merely
    // counts as equal is left alone.
    if (row && db::text(*row, QStringLiteral("Durum")) == from)
        c.exec(QStringLiteral("UPDATE C_UYELIKTURU SET Durum = ? WHERE Durum_Key = (SELECT Durum_Key FROM "
                              "C_UYELIKTURU WHERE Durum = ? ORDER BY Durum_Key LIMIT 1)"),
               {to, from});
}

}  // namespace

bool migrateProvinceNames(db::Connection& c, Prompts& prompts)
{
    // A second copy of an old name keeps this count above zero, so the next login runs the whole
    // pass again, tidying included.
    if (c.count(QStringLiteral("SELECT count(*) FROM C_UYELIKTURU WHERE Durum = ? OR Durum = ?"), {kAfyon, kIcel}) == 0)
        return false;

    bool regionRenamed = false;
    {
        db::Transaction tx(c);
        renameFirst(c, kAfyon, kAfyonNew);
        renameFirst(c, kIcel, kIcelNew);

        const db::Rows people = c.rows(
            QStringLiteral("SELECT Musteri_Key AS r, Adi, Soyadi, Ad_Soyad FROM C_MUSTERI ORDER BY Musteri_Key"));
        for (const QSqlRecord& p : people) {
            const QString adi = tidy(db::text(p, QStringLiteral("Adi")));
            const QString soyadi = tidy(db::text(p, QStringLiteral("Soyadi")));
            // An empty surname leaves the joining blank at the end ("ALİ" gives "ALİ "). The
            // comparison below uses the same form, so such a row is not rewritten every time.
            const QString adSoyad = adi + u' ' + soyadi;
            if (adi == db::text(p, QStringLiteral("Adi")) && soyadi == db::text(p, QStringLiteral("Soyadi")) &&
                adSoyad == db::text(p, QStringLiteral("Ad_Soyad")))
                continue;  // already tidy: nothing to store
            c.exec(QStringLiteral("UPDATE C_MUSTERI SET Adi = ?, Soyadi = ?, Ad_Soyad = ? WHERE Musteri_Key = ?"),
                   {adi, soyadi, adSoyad, p.value(QStringLiteral("r"))});
        }

        // Without a club identity record there is no region to rename; the province table and the
        // people's names are still committed.
        const auto club = db::clubIdentity(c, QStringLiteral("Durum_Key, E1"));
        if (club) {
            const QString region = db::text(*club, QStringLiteral("E1"));
            if (region == kIcel || region == kAfyon) {
                const QString renamed = region == kIcel ? kIcelNew : kAfyonNew;
                c.exec(QStringLiteral("UPDATE C_UYELIKSURESI SET E1 = ? WHERE Durum_Key = ?"),
                       {renamed, club->value(QStringLiteral("Durum_Key"))});
                // Every person of a region office belongs to its region: all get the new name.
                c.exec(QStringLiteral("UPDATE C_MUSTERI SET Vergi_Dairesi = ?, E58 = ?"), {renamed, renamed});
                regionRenamed = true;
            }
        }
        tx.commit();
    }
    // Shown only if the club's own region changed. A club elsewhere gets its table renamed without
    // a message, though the result is true as well.
    if (regionRenamed)
        prompts.plain(texts::kProvincesRenamed);
    return true;
}

}  // namespace zep::login
