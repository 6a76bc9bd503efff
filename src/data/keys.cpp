#include "data/keys.h"

#include "data/binnumbers.h"
#include "data/db.h"

#include <algorithm>

namespace zep::db {

QString counterColumn(Counter c)
{
    switch (c) {
        case Counter::Person:
            return QStringLiteral("sayi_uye");
        case Counter::Detail:
            return QStringLiteral("Sayiu");
        case Counter::Club:
            return QStringLiteral("sayik");
        case Counter::BeltCertificate:
            return QStringLiteral("SayiKus");
        case Counter::CoachCertificate:
            return QStringLiteral("SayiAnt");
        case Counter::RefereeCertificate:
            return QStringLiteral("SayiHak");
    }
    return {};
}

qint64 counterValue(Connection& c, Counter counter)
{
    const QVariant v = c.scalar(QStringLiteral("SELECT \"%1\" FROM C_SAYI LIMIT 1").arg(counterColumn(counter)));
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : 0;
}

void setCounter(Connection& c, Counter counter, qint64 value)
{
    Transaction tx(c);
    if (c.count(QStringLiteral("SELECT count(*) FROM C_SAYI")) == 0)
        c.exec(
            QStringLiteral("INSERT INTO C_SAYI (sayi_uye, Sayiu, sayik, SonSicil, SayiKus, SayiAnt, SayiHak) "
                           "VALUES (0, 0, 0, '', 0, 0, 0)"));
    c.exec(QStringLiteral("UPDATE C_SAYI SET \"%1\" = ?").arg(counterColumn(counter)), {value});
    tx.commit();
}

qint64 takeKey(Connection& c, Counter counter)
{
    Transaction tx(c);
    qint64 next = counterValue(c, counter) + 1;
    // A person key held already, in the registry or by a person in the
    // recycle bin (a counter that fell behind the keys in use), is never
    // given again: the counter moves above every key there is.
    if (counter == Counter::Person &&
        (c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Musteri_Key = ?"), {next}) > 0 ||
         binHoldsKey(c, next)))
        next = std::max(c.scalar(QStringLiteral("SELECT coalesce(max(Musteri_Key), 0) FROM C_MUSTERI")).toLongLong(),
                        highestBinKey(c)) +
               1;
    setCounter(c, counter, next);
    tx.commit();
    return next;
}

}  // namespace zep::db
