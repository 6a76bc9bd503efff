/*
 * Gives out and stores the registry's numbers by one of two routes, chosen in each call by
 * c.onServer(): a sequence per counter on the server, a column of the C_SAYI row on a file.
 * counterColumn() names both, so reading, setting and taking reach the same counter. On a file
 * takeKey() is built from counterValue() and setCounter() inside one transaction, while on the
 * server nextval does both steps at once.
 */
#include "data/keys.h"

#include "data/binnumbers.h"
#include "data/db.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cstring>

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
    // Reached only by a value outside the enum; a new enumerator needs its case above and its
    // place in allCounters().
    return {};
}

const QList<Counter>& allCounters()
{
    static const QList<Counter> all = {
        Counter::Person,          Counter::Detail,           Counter::Club,
        Counter::BeltCertificate, Counter::CoachCertificate, Counter::RefereeCertificate};
    return all;
}

QString counterSequence(Counter c)
{
    return QStringLiteral("C_SAYI_") + counterColumn(c);
}

QString lastRegistryNumber(Connection& c)
{
    // SQLite has no FOR UPDATE clause, so it is added on the server only.
    return c
        .scalar(QStringLiteral("SELECT SonSicil FROM C_SAYI") +
                (c.onServer() ? QStringLiteral(" FOR UPDATE") : QString()))
        .toString();
}

qint64 counterValue(Connection& c, Counter counter)
{
    // Reading last_value takes no number, unlike nextval.
    if (c.onServer())
        return c.scalar(QStringLiteral("SELECT last_value FROM %1").arg(counterSequence(counter))).toLongLong();
    const QVariant v = c.scalar(QStringLiteral("SELECT \"%1\" FROM C_SAYI LIMIT 1").arg(counterColumn(counter)));
    bool ok = false;
    // A value that does not convert, such as empty text, counts as 0, so takeKey() then starts at
    // 1.
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : 0;
}

void setCounter(Connection& c, Counter counter, qint64 value)
{
    if (c.onServer()) {
        // The value is the last number given, not the next: after 41, nextval returns 42, just as
        // takeKey() adds one on a file.
        c.scalar(QStringLiteral("SELECT setval('%1', ?)").arg(counterSequence(counter).toLower()), {value});
        return;
    }
    Transaction tx(c);
    // An UPDATE of an empty table changes nothing and reports no error, so the row has to exist
    // first.
    if (c.count(QStringLiteral("SELECT count(*) FROM C_SAYI")) == 0)
        c.exec(
            QStringLiteral("INSERT INTO C_SAYI (sayi_uye, Sayiu, sayik, SonSicil, SayiKus, SayiAnt, SayiHak) "
                           "VALUES (0, 0, 0, '', 0, 0, 0)"));
    c.exec(QStringLiteral("UPDATE C_SAYI SET \"%1\" = ?").arg(counterColumn(counter)), {value});
    tx.commit();
}

qint64 takeKey(Connection& c, Counter counter)
{
    if (c.onServer()) {
        const QString seq = counterSequence(counter).toLower();
        const qint64 next = c.scalar(QStringLiteral("SELECT nextval('%1')").arg(seq)).toLongLong();
        // As on the file: a person key held already (a counter behind the
        // keys in use) is never given; the sequence moves past every key.
        if (counter == Counter::Person &&
            (c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Musteri_Key = ?"), {next}) > 0 ||
             binHoldsKey(c, next))) {
            const qint64 top =
                std::max(c.scalar(QStringLiteral("SELECT coalesce(max(Musteri_Key), 0) FROM C_MUSTERI")).toLongLong(),
                         highestBinKey(c));
            // With 90 the highest key in C_MUSTERI and 120 in the bin, the sequence is set to 120
            // and 121 is given. greatest() keeps a sequence already at 125 from being set back.
            c.scalar(QStringLiteral("SELECT setval('%1', greatest(?, (SELECT last_value FROM %1)))").arg(seq), {top});
            return c.scalar(QStringLiteral("SELECT nextval('%1')").arg(seq)).toLongLong();
        }
        return next;
    }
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
    // Stores the number being given, including one that jumped past the held keys.
    setCounter(c, counter, next);
    tx.commit();
    return next;
}

void lockValue(Connection& c, const QString& what)
{
    if (!c.onServer())
        return;
    // The lock ends with its transaction; taken outside one, it would be gone before the caller's
    // check.
    if (c.transactionDepth() == 0)
        throw DbError(QStringLiteral("Değer kilidi yalnız bir işlemin içinde alınır."));
    // The server's locks are known by two numbers: the first eight bytes of
    // the name's hash.
    const QByteArray h =
        QCryptographicHash::hash(QByteArrayLiteral("zep-deger:") + what.toUtf8(), QCryptographicHash::Sha256);
    // Two names that share these bytes only wait for each other needlessly.
    qint32 keys[2];
    memcpy(keys, h.constData(), sizeof keys);
    c.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(CAST(? AS integer), CAST(? AS integer))"),
             {keys[0], keys[1]});
}

}  // namespace zep::db
