/*
 * Writes one licence row into F_LNC in two steps, taking a key from the counter and inserting with
 * it. It opens no transaction, so the caller must hold one around both.
 */
#include "person/licencerow.h"

#include "data/db.h"
#include "data/keys.h"
#include "data/rows.h"

namespace zep::person {

namespace {
// QString tells null from empty. Texts the dialog left unset are swapped here before binding; the
// date columns go through dateValue instead.
QString text(const QString& s)
{
    return s.isNull() ? QString::fromLatin1("") : s;
}
}  // namespace

qint64 insertLicenceRow(db::Connection& c, qint64 personKey, const PendingLicence& l)
{
    // licenceFromRows takes the last row in Lnc_Key order, so this key decides which licence the
    // form follows.
    const qint64 key = db::takeKey(c, db::Counter::Detail);
    db::insertRow(c, QStringLiteral("F_LNC"),
                  {{QStringLiteral("Lnc_Key"), key},
                   {QStringLiteral("Musteri_Key"), personKey},
                   {QStringLiteral("Klup_Key"), l.clubKey},
                   {QStringLiteral("Bolge_Key"), l.regionKey},
                   {QStringLiteral("Lnc_No"), text(l.licenceNumber)},
                   {QStringLiteral("L_Tarih"), db::dateValue(l.licenceDate)},
                   {QStringLiteral("V_Tarih"), db::dateValue(l.visaDate)},
                   {QStringLiteral("T_Tarih"), db::dateValue(l.transferDate)},
                   {QStringLiteral("Kategori"), text(l.category)},
                   {QStringLiteral("Ack"), text(l.note)}});
    return key;
}

}  // namespace zep::person
