/*
 * Answers who holds a person's number, and which keys and registry numbers are taken, by SQL over
 * C_MUSTERI, the bin C_SILINEN and its side table C_SILINEN_NO. keepBinNumbers writes the side
 * table with outer blanks already cut off, and the bin lookups rely on that by comparing the
 * stored text as it is. Where the side table is missing, writes to it do nothing and bin lookups
 * report nothing or turn to C_SILINEN. No state is kept between calls, and no function here opens
 * a transaction, so a caller that changes a bin row together with its numbers has to group the two
 * itself.
 */
#include "data/binnumbers.h"

#include "data/db.h"
#include "data/dialect.h"

namespace zep::db {

namespace {

// The queries below spell this name out, so a rename has to be made in them as well.
const QString kTable = QStringLiteral("C_SILINEN_NO");

// The name goes into the SQL text through arg(), because a column cannot be a bound parameter; the
// number searched for is bound.
QString columnOf(PersonNumber kind)
{
    switch (kind) {
        case PersonNumber::Registry:
            return QStringLiteral("Vergi_Numarasi");
        case PersonNumber::Identity:
            return QStringLiteral("E42");
        case PersonNumber::Licence:
            return QStringLiteral("E26");
    }
    return {};
}

}  // namespace

std::optional<QString> binHolder(Connection& c, PersonNumber kind, const QString& number)
{
    const QString n = number.trimmed();
    if (n.isEmpty() || !c.hasTable(kTable))
        return std::nullopt;
    // The inner join leaves out numbers whose bin row is gone, so a leftover row blocks nobody. Of
    // several holders, the one with the lowest Silinen_Key is named.
    const auto r = c.first(QStringLiteral("SELECT s.Ad_Soyad FROM C_SILINEN_NO n JOIN C_SILINEN s ON s.Silinen_Key = "
                                          "n.Silinen_Key WHERE n.%1 = ? ORDER BY n.Silinen_Key LIMIT 1")
                               .arg(columnOf(kind)),
                           {n});
    if (!r)
        return std::nullopt;
    return text(*r, QStringLiteral("Ad_Soyad"));
}

std::optional<QString> registryHolder(Connection& c, PersonNumber kind, const QString& number, qint64 exceptKey)
{
    const QString n = number.trimmed();
    if (n.isEmpty())
        return std::nullopt;
    const QString col = columnOf(kind);
    bool digits = !n.isEmpty();
    for (QChar ch : n)
        digits = digits && ch >= u'0' && ch <= u'9';
    // A registry number of digits through the index on its value; any other
    // number by its exact text through its index first, and one stored with
    // blanks around it by reading the column through.
    if (kind == PersonNumber::Registry && digits) {
        // The cast narrows the search by value and the trimmed text then decides: for "42", a
        // stored " 42 " matches, while "0042" passes the cast but fails the text.
        const auto held =
            c.first(QStringLiteral("SELECT Ad_Soyad FROM C_MUSTERI WHERE CAST(Vergi_Numarasi AS INTEGER) = "
                                   "? AND trim(Vergi_Numarasi) = ? AND Musteri_Key <> ? ORDER BY "
                                   "Musteri_Key LIMIT 1"),
                    {n.toLongLong(), n, exceptKey});
        if (!held)
            return std::nullopt;
        return text(*held, QStringLiteral("Ad_Soyad"));
    }
    auto r = c.first(QStringLiteral("SELECT Ad_Soyad FROM C_MUSTERI WHERE %1 = ? AND Musteri_Key <> ? "
                                    "ORDER BY Musteri_Key LIMIT 1")
                         .arg(col),
                     {n, exceptKey});
    // Reached when no other person has the exact text, so rows equal to it are left out and those
    // that match after trimming remain, such as " AB1 " for "AB1".
    if (!r)
        r = c.first(QStringLiteral("SELECT Ad_Soyad FROM C_MUSTERI WHERE trim(%1) = ? AND %1 <> ? AND Musteri_Key <> ? "
                                   "ORDER BY Musteri_Key LIMIT 1")
                        .arg(col),
                    {n, n, exceptKey});
    if (!r)
        return std::nullopt;
    return text(*r, QStringLiteral("Ad_Soyad"));
}

void keepBinNumbers(Connection& c, qint64 binKey, qint64 personKey, const QString& registry, const QString& identity,
                    const QString& licence)
{
    if (!c.hasTable(kTable))
        return;
    // Keeping the same bin row twice overwrites its numbers instead of failing on the key, which
    // leaves one row per Silinen_Key.
    c.exec(QStringLiteral("INSERT INTO C_SILINEN_NO (Silinen_Key, Musteri_Key, Vergi_Numarasi, E42, E26) VALUES (?, "
                          "?, ?, ?, ?) ON CONFLICT (Silinen_Key) DO UPDATE SET Musteri_Key = excluded.Musteri_Key, "
                          "Vergi_Numarasi = excluded.Vergi_Numarasi, E42 = excluded.E42, E26 = excluded.E26"),
           {binKey, personKey, registry.trimmed(), identity.trimmed(), licence.trimmed()});
}

void dropBinNumbers(Connection& c, qint64 binKey)
{
    if (c.hasTable(kTable))
        c.exec(QStringLiteral("DELETE FROM C_SILINEN_NO WHERE Silinen_Key = ?"), {binKey});
}

void dropOrphanBinNumbers(Connection& c)
{
    if (c.hasTable(kTable))
        c.exec(QStringLiteral("DELETE FROM C_SILINEN_NO WHERE Silinen_Key NOT IN (SELECT Silinen_Key FROM C_SILINEN)"));
}

qint64 highestBinKey(Connection& c)
{
    // coalesce turns the NULL that max() gives on an empty table into 0.
    if (c.hasTable(kTable))
        return c.scalar(QStringLiteral("SELECT coalesce(max(Musteri_Key), 0) FROM C_SILINEN_NO")).toLongLong();
    if (c.hasTable(QStringLiteral("C_SILINEN")))
        return c.scalar(QStringLiteral("SELECT coalesce(max(Musteri_Key), 0) FROM C_SILINEN")).toLongLong();
    return 0;
}

bool binHoldsKey(Connection& c, qint64 personKey)
{
    // Asks the same table as highestBinKey, in the same order of preference, so the two agree on
    // which keys are taken.
    if (c.hasTable(kTable))
        return c.count(QStringLiteral("SELECT count(*) FROM C_SILINEN_NO WHERE Musteri_Key = ?"), {personKey}) > 0;
    if (c.hasTable(QStringLiteral("C_SILINEN")))
        return c.count(QStringLiteral("SELECT count(*) FROM C_SILINEN WHERE Musteri_Key = ?"), {personKey}) > 0;
    return false;
}

// Registry numbers of digits only, as numbers: the file casts them, the
// server reads their digits (it refuses a cast of a text that is no number,
// and its order of the conditions is its own).
bool registryNumberHeld(Connection& c, qint64 number)
{
    const Engine e = c.engine();
    const QString trimmed = QStringLiteral("trim(Vergi_Numarasi)");
    if (c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE %1 = ? AND %2")
                    .arg(dialect::integerKey(e, QStringLiteral("Vergi_Numarasi")), dialect::allDigits(e, trimmed)),
                {number}) > 0)
        return true;
    // No trim here, unlike for C_MUSTERI, since the bin's numbers were trimmed when written.
    return c.hasTable(kTable) && c.count(QStringLiteral("SELECT count(*) FROM C_SILINEN_NO WHERE %1 = ? AND %2")
                                             .arg(dialect::integerKey(e, QStringLiteral("Vergi_Numarasi")),
                                                  dialect::allDigits(e, QStringLiteral("Vergi_Numarasi"))),
                                         {number}) > 0;
}

qint64 highestRegistryNumber(Connection& c)
{
    const Engine e = c.engine();
    const QString trimmed = QStringLiteral("trim(Vergi_Numarasi)");
    // The digits condition keeps a number like "12A" out of the maximum.
    qint64 high = c.scalar(QStringLiteral("SELECT coalesce(max(%1), 0) FROM C_MUSTERI WHERE %2")
                               .arg(dialect::integerKey(e, trimmed), dialect::allDigits(e, trimmed)))
                      .toLongLong();
    // The higher of both tables counts: with 118 in the registry and 120 in the bin the result is
    // 120.
    if (c.hasTable(kTable))
        high = std::max(high, c.scalar(QStringLiteral("SELECT coalesce(max(%1), 0) FROM C_SILINEN_NO WHERE %2")
                                           .arg(dialect::integerKey(e, QStringLiteral("Vergi_Numarasi")),
                                                dialect::allDigits(e, QStringLiteral("Vergi_Numarasi"))))
                                  .toLongLong());
    return high;
}

}  // namespace zep::db
