/*
 * Looks clubs up in the office database: all of them, by key, by name and region, or by page name.
 * The queries extend one base select and turn rows into clubs through clubOf, so they agree on the
 * columns and on which rows count as clubs. A page name is computed and not stored, so that lookup
 * reads the whole list and compares.
 */
#include "site/office.h"

#include "data/db.h"
#include "web/clubwebname.h"

#include <QRegularExpression>

namespace zep::site {

QString Club::federationKey() const
{
    // Key 200 gives "0200". A key of 12345 gives an empty text, which callers must treat as having
    // no federation key.
    if (key < 0 || key > 9999)
        return {};
    return QString::number(key).rightJustified(4, u'0');
}

QString Club::webName() const
{
    return web::clubWebName(name, region, accessCode);
}

namespace {

Club clubOf(const QSqlRecord& r)
{
    Club c;
    c.key = db::integer(r, QStringLiteral("Durum_Key"));
    c.name = db::text(r, QStringLiteral("Durum"));
    c.region = db::text(r, QStringLiteral("E1"));
    c.accessCode = db::text(r, QStringLiteral("E2"));
    return c;
}

// Ends inside its where clause, so callers can append " and ..." or " order by ...". The columns
// must stay those that clubOf reads by name.
const QString kClubColumns = QStringLiteral("select Durum_Key, Durum, E1, E2 from C_UYELIKSURESI where Durum_Key > 1");

}  // namespace

QList<Club> OfficeRegistry::clubs() const
{
    auto c = db::Connection::open(path_, db::OpenMode::ReadOnly);
    QList<Club> out;
    for (const QSqlRecord& r : c->rows(kClubColumns + QStringLiteral(" order by Durum_Key")))
        out.append(clubOf(r));
    return out;
}

std::optional<Club> OfficeRegistry::clubByKey(qint64 key) const
{
    if (key <= 1)
        return std::nullopt;
    auto c = db::Connection::open(path_, db::OpenMode::ReadOnly);
    const auto r = c->first(kClubColumns + QStringLiteral(" and Durum_Key = ?"), {key});
    if (!r)
        return std::nullopt;
    return clubOf(*r);
}

std::optional<Club> OfficeRegistry::clubByNameAndRegion(const QString& name, const QString& region) const
{
    auto c = db::Connection::open(path_, db::OpenMode::ReadOnly);
    const db::Rows rows = c->rows(kClubColumns + QStringLiteral(" and Durum = ? and E1 = ?"), {name, region});
    // Two rows with the same name and region give no club, rather than whichever came first.
    if (rows.size() != 1)
        return std::nullopt;
    return clubOf(rows.first());
}

std::optional<Club> OfficeRegistry::clubByWebName(const QString& webName) const
{
    std::optional<Club> found;
    for (const Club& club : clubs()) {
        if (club.webName() != webName)
            continue;
        // Two clubs whose names give the same page name cannot be told apart: neither gets a file.
        if (found)
            return std::nullopt;
        found = club;
    }
    return found;
}

std::optional<qint64> parseFederationKey(const QString& text)
{
    static const QRegularExpression four(QStringLiteral("^[0-9]{4}$"));
    if (!four.match(text).hasMatch())
        return std::nullopt;
    // The conversion is in base 10, so the leading zero has no octal meaning: "0200" gives 200.
    return text.toLongLong();
}

}  // namespace zep::site
