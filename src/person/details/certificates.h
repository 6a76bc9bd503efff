#pragma once

#include "person/formstate.h"

#include <QString>

namespace zep {
struct Context;
namespace db {
class Connection;
}
}  // namespace zep

// The three career tables whose rows carry a certificate number: belts,
// coach and referee grades, with their 028 certificate counters.
namespace zep::person::details {

enum class Certificate { Belt, Coach, Referee };

struct CertificateTable {
    QString table;     // F_KUSAK
    QString key;       // Kus_Key
    QString gradeKey;  // Kusak_Key
    QString caption;   // "Kuşak": the caption whose hint shows the counter
};
const CertificateTable& tableOf(Certificate which);

// Sport code "028": the number offered in the grade dialog: the largest KarNo
// of the person's rows that reads as a whole number; without one, the
// certificate counter plus one.
QString proposedNumber(db::Connection& c, Certificate which, qint64 personKey);

// Sport code "028": a row stored with the number counter + 1 moves the counter
// on (inside the caller's transaction); true when it moved.
bool advanceCounter(db::Connection& c, Certificate which, const QString& number);

struct CertificateRow {
    QString number;
    qint64 gradeKey = 0;
    QString date;  // dd.mm.yyyy or empty
    QString place;
    QString diploma;
    QString style;  // belts only
};

// Writes the row of a saved person at once, in one transaction with its keys:
// a detail key, under 028 the certificate counter (its new value becomes the
// caption's hint), then the grid is reread. A grade the person already holds
// is not written twice (coach grades; referee grades except under 028), and
// a database error leaves everything as it was; both are told through the
// prompts. True when the row was written.
bool writeCertificate(Context& ctx, db::Connection& c, FormState& s, FormView& view, Certificate which,
                      const CertificateRow& row);

}  // namespace zep::person::details
