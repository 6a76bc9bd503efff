/*
 * Works out the numbers that follow a counter or the licence rows, and guards the birth date
 * before a branch pick. The functions put their results into the form state handed in; the
 * registry number also writes to the database, moving SonSicil on within the caller's transaction.
 */
#include "person/licence_season.h"

#include "core/context.h"
#include "core/dates.h"
#include "core/numbers.h"
#include "data/binnumbers.h"
#include "data/db.h"
#include "data/keys.h"

namespace zep::person {

void automaticRegistryNumber(Context& ctx, db::Connection& c, FormState& s, QStringList* deferred)
{
    const QString last = db::lastRegistryNumber(c);
    std::optional<qint64> next;
    // An empty counter starts at 1. With SonSicil at 41 and number 42 already held, the loop below
    // ends on 43, which is written as 0000043.
    if (last.trimmed().isEmpty()) {
        next = 1;
    } else if (const auto n = numbers::parseInteger(last)) {
        next = *n + 1;
    } else {
        const QString text = QStringLiteral(
            "En Son Verilen Sicil Numarası Sayısal Değer Olmadığından Otomatik Sicil Numarası Verilemiyor ...!");
        if (deferred)
            deferred->append(text);
        else
            ctx.prompts.error(text);
    }
    // A number held already (in the registry or by a person in the recycle
    // bin, whom it would keep from being brought back) is passed over.
    for (int guard = 0; next && guard < 100000 && db::registryNumberHeld(c, *next); ++guard)
        ++*next;
    if (next)
        s.set(QStringLiteral("Vergi_Numarasi"), numbers::zeroPadded(*next, 7));
    c.exec(QStringLiteral("update C_SAYI set SonSicil = ?"), {s.field(QStringLiteral("Vergi_Numarasi"))});
}

QString visaYearFor(const Edition& edition, const QDate& d)
{
    if (!d.isValid())
        return {};
    // The season turns on 1 October: 30.09.2012 gives "2011-2012" and 01.10.2012 gives
    // "2012-2013". A date before 01.10.2011 falls through to its plain year.
    if (edition.is("052") && d >= QDate(2011, 10, 1)) {
        const int y = d.year();
        if (d >= QDate(y, 10, 1))
            return QStringLiteral("%1-%2").arg(y).arg(y + 1);
        return QStringLiteral("%1-%2").arg(y - 1).arg(y);
    }
    // Position 6 is where the year begins in dd.mm.yyyy.
    return dates::format(d).mid(6, 4);
}

void licenceFromRows(const Edition& edition, db::Connection& c, FormState& s)
{
    const auto last = c.first(QStringLiteral("select Lnc_No, L_Tarih, V_Tarih, T_Tarih from F_LNC "
                                             "where Musteri_Key = ? order by Lnc_Key desc"),
                              {s.personKey});
    if (!last) {
        s.set(QStringLiteral("E67"), QString());
        s.set(QStringLiteral("E26"), QString());
        return;
    }
    std::optional<QDate> when;
    // The first date that reads wins, in the order V_Tarih, T_Tarih, L_Tarih. If none reads, E67
    // becomes empty while E26 still gets the licence number.
    for (const char* column : {"V_Tarih", "T_Tarih", "L_Tarih"}) {
        when = dates::storedDate(last->value(QLatin1String(column)));
        if (when)
            break;
    }
    s.set(QStringLiteral("E67"), when ? visaYearFor(edition, *when) : QString());
    s.set(QStringLiteral("E26"), db::text(*last, QStringLiteral("Lnc_No")));
}

bool birthDateGuard(Context& ctx, FormState& s)
{
    if (!ctx.edition.is("052"))
        return true;
    if (s.field(QStringLiteral("E50")).isEmpty()) {
        ctx.prompts.plain(QStringLiteral("Lütfen Kişinin Sporculuk Bilgisi Seçiniz ...!"));
        return false;
    }
    const auto birth = dates::parse(s.field(QStringLiteral("M3")));
    if (!birth) {
        ctx.prompts.error(QStringLiteral("Boş veya Hatalı Doğum Tarihi Girdiniz. Lütfen Düzeltiniz....!"));
        return false;
    }
    s.set(QStringLiteral("M3"), dates::format(*birth));
    return true;
}

}  // namespace zep::person
