#include "data/clubs.h"

#include "data/db.h"

namespace zep::db {

// The column lists come from the program's code, never from outside.
std::optional<QSqlRecord> federationLink(Connection& c, const QString& columns)
{
    return c.first(QStringLiteral("SELECT %1 FROM C_UYELIKSURESI WHERE Durum_Key = ?").arg(columns),
                   {kFederationLinkKey});
}

std::optional<QSqlRecord> clubIdentity(Connection& c, const QString& columns)
{
    return c.first(
        QStringLiteral("SELECT %1 FROM C_UYELIKSURESI WHERE Durum_Key > ? ORDER BY Durum_Key LIMIT 1").arg(columns),
        {kFederationLinkKey});
}

}  // namespace zep::db
