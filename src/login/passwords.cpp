/*
 * Replaces clear passwords in C_SIFRE by their hashes. The rows whose Sifre is not yet a hash are
 * gathered first and then rewritten in one transaction, so a repeated call finds nothing left and
 * writes nothing.
 */
#include "login/passwords.h"

#include "core/password.h"
#include "data/db.h"

namespace zep::login {

int hashClearPasswords(db::Connection& c)
{
    const db::Rows rows = c.rows(QStringLiteral("SELECT rowid AS r, Sifre FROM C_SIFRE ORDER BY rowid"));
    QList<QSqlRecord> clear;
    for (const QSqlRecord& r : rows)
        if (!password::isHash(db::text(r, QStringLiteral("Sifre"))))
            clear.append(r);
    if (clear.isEmpty())
        return 0;

    // The earlier setting is read first so that both ways out, the commit and the exception, can
    // put it back.
    const QVariant secure = c.scalar(QStringLiteral("PRAGMA secure_delete"));
    c.exec(QStringLiteral("PRAGMA secure_delete = 1"));
    try {
        db::Transaction tx(c);
        for (const QSqlRecord& r : clear)
            c.exec(QStringLiteral("UPDATE C_SIFRE SET Sifre = ? WHERE rowid = ?"),
                   {password::hash(db::text(r, QStringLiteral("Sifre"))), r.value(QStringLiteral("r"))});
        tx.commit();
    } catch (...) {
        c.exec(QStringLiteral("PRAGMA secure_delete = %1").arg(secure.toInt()));
        throw;
    }
    c.exec(QStringLiteral("PRAGMA secure_delete = %1").arg(secure.toInt()));
    return int(clear.size());
}

}  // namespace zep::login
