#include "login/passwords.h"

#include "core/password.h"
#include "data/db.h"

namespace zep::login {

int hashClearPasswords(db::Connection& c)
{
    const db::Rows rows = c.rows(QStringLiteral("SELECT Key_No AS r, Sifre FROM C_SIFRE ORDER BY Key_No"));
    QList<QSqlRecord> clear;
    for (const QSqlRecord& r : rows)
        if (!password::isHash(db::text(r, QStringLiteral("Sifre"))))
            clear.append(r);
    if (clear.isEmpty())
        return 0;

    // On a file the old pages of the clear passwords are overwritten, not
    // only freed. (A server keeps old row versions until its own vacuum.)
    const bool file = !c.onServer();
    const QVariant secure = file ? c.scalar(QStringLiteral("PRAGMA secure_delete")) : QVariant();
    if (file)
        c.exec(QStringLiteral("PRAGMA secure_delete = 1"));
    try {
        db::Transaction tx(c);
        for (const QSqlRecord& r : clear)
            c.exec(QStringLiteral("UPDATE C_SIFRE SET Sifre = ? WHERE Key_No = ?"),
                   {password::hash(db::text(r, QStringLiteral("Sifre"))), r.value(QStringLiteral("r"))});
        tx.commit();
    } catch (...) {
        if (file)
            c.exec(QStringLiteral("PRAGMA secure_delete = %1").arg(secure.toInt()));
        throw;
    }
    if (file)
        c.exec(QStringLiteral("PRAGMA secure_delete = %1").arg(secure.toInt()));
    return int(clear.size());
}

}  // namespace zep::login
