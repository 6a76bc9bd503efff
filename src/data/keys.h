#pragma once

#include <QList>
#include <QString>

namespace zep::db {

class Connection;

// The counters of the single C_SAYI row.
enum class Counter {
    Person,              // sayi_uye: Musteri_Key of C_MUSTERI
    Detail,              // Sayiu: the key of every person detail row
    Club,                // sayik: Durum_Key of C_UYELIKSURESI
    BeltCertificate,     // SayiKus
    CoachCertificate,    // SayiAnt
    RefereeCertificate,  // SayiHak
};

QString counterColumn(Counter c);
// Every counter, in the column order of C_SAYI.
const QList<Counter>& allCounters();

// On the server each counter is a sequence of its own (C_SAYI_<column>), so
// that desks saving at the same moment take different numbers without waiting
// for each other; C_SAYI's counter columns are filled from the sequences
// whenever the registry is copied into a file.
QString counterSequence(Counter c);

// Takes a key: the counter plus one, written back before the caller stores the
// new row. On a file it runs in the caller's transaction when one is open, so
// an abandoned save gives the number back; otherwise the number is spent at
// once. On the server the number is spent at once either way (a sequence: no
// two desks ever get the same one, and none waits for another's commit). An
// empty counter reads as 0.
qint64 takeKey(Connection& c, Counter counter);

// The last registry number given (SonSicil of C_SAYI), read for the next one
// in the caller's transaction: on the server under the row's lock until that
// transaction ends, so that two desks never give the same number (on a file
// the transaction's write lock holds the whole file).
QString lastRegistryNumber(Connection& c);

// The counter's value as stored (0 when empty).
qint64 counterValue(Connection& c, Counter counter);
void setCounter(Connection& c, Counter counter, qint64 value);

// On a server, waits for and holds until the caller's transaction ends the
// lock of a value the registry keeps once (a typed registry number): two
// desks saving it at the same moment take turns, and the later one's check
// in its transaction sees the earlier one's commit. Nothing on a file, whose
// write lock keeps writers apart already. Only inside a transaction.
void lockValue(Connection& c, const QString& what);

}  // namespace zep::db
