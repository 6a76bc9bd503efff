/*
 * Looks for a registered person who may be the one being typed in, and words the question about
 * the match. The form's texts are first brought to their stored shape, then bound to one query
 * that accepts either the full name or both parents' names, in each case with the birth date. The
 * row found becomes a PossibleDuplicate, whose sameName flag picks the wording.
 */
#include "person/duplicate.h"

#include "core/dates.h"
#include "core/text.h"
#include "data/db.h"
#include "data/rows.h"

namespace zep::person {

namespace {

QString stored(const QString& typed)
{
    return turkishUpper(typed.trimmed());
}

}  // namespace

QString possibleDuplicateQuery()
{
    // Both kinds share the birth date, so one index on the birth date with
    // the parents' names serves the whole look-up.
    return QStringLiteral(
        "select Musteri_Key, Ad_Soyad, Vergi_Numarasi from C_MUSTERI where M3 = ? and "
        "(Ad_Soyad = ? or (E22 = ? and E23 = ?)) order by Musteri_Key limit 1");
}

std::optional<PossibleDuplicate> findPossibleDuplicate(db::Connection& c, const FormState& s)
{
    if (s.personKey != 0 || dates::isEmpty(s.field(QStringLiteral("M3"))))
        return std::nullopt;
    const QString first = stored(s.field(QStringLiteral("Adi")));
    const QString surname = stored(s.field(QStringLiteral("Soyadi")));
    // Without a surname the joining blank is left out, since a trailing one would spoil the
    // comparison.
    const QString name = surname.isEmpty() ? first : first + u' ' + surname;
    const QString mother = stored(s.field(QStringLiteral("E22")));
    const QString father = stored(s.field(QStringLiteral("E23")));
    // Empty parents' names are no match: NULL never equals anything.
    const auto nameOrNull = [](const QString& t) { return t.isEmpty() ? db::null() : QVariant(t); };
    // One missing parent switches off the parents' test: with no mother and the father "ALİ", the
    // mother is bound as NULL, so the E22 and E23 pair cannot hold and only the name can match.
    const auto row =
        c.first(possibleDuplicateQuery(),
                {db::dateValue(s.field(QStringLiteral("M3"))), nameOrNull(name),
                 mother.isEmpty() || father.isEmpty() ? db::null() : QVariant(mother), nameOrNull(father)});
    if (!row)
        return std::nullopt;
    PossibleDuplicate d;
    d.key = db::integer(*row, QStringLiteral("Musteri_Key"));
    d.name = db::text(*row, QStringLiteral("Ad_Soyad"));
    d.registryNumber = db::text(*row, QStringLiteral("Vergi_Numarasi"));
    // A row that matches both ways counts as the same name.
    d.sameName = !name.isEmpty() && d.name == name;
    return d;
}

QString possibleDuplicateQuestion(const PossibleDuplicate& d)
{
    const QString same = d.sameName ? QStringLiteral("Aynı Ad Soyad ve Doğum Tarihi ile")
                                    : QStringLiteral("Aynı Ana Adı, Baba Adı ve Doğum Tarihi ile");
    const QString number = d.registryNumber.isEmpty() ? QStringLiteral("Sicil Numarası Yok")
                                                      : QStringLiteral("Sicil No : ") + d.registryNumber;
    return same + QStringLiteral(" Kayıtlı Bir Kişi Bulunmaktadır:\r") + d.name + QStringLiteral(" (") + number +
           QStringLiteral(")\rBilgiler Yine de Kaydedilsinmi ...?");
}

}  // namespace zep::person
