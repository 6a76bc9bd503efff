#pragma once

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

// Takes a key: the counter plus one, written back before the caller stores the
// new row. Runs in the caller's transaction when one is open, so an abandoned
// save gives the number back; otherwise the number is spent at once. An empty
// counter reads as 0.
qint64 takeKey(Connection& c, Counter counter);

// The counter's value as stored (0 when empty).
qint64 counterValue(Connection& c, Counter counter);
void setCounter(Connection& c, Counter counter, qint64 value);

}  // namespace zep::db
