/*
 * Writes one matched candidate into the registry by filling the person form and saving it, as an
 * update of a known person or as a new one. KayitGuncelle and KayitYeniGir both end in
 * KayitIslemK, which checks the photo, loads the form, copies the package's columns into it and
 * saves. What was done is gathered in merged_, which the caller fetches with take. The caller owns
 * the transaction and reports its end through committed or rolledBack, which keep the cached
 * highest registry number and the form in step with the database.
 */
#include "import/merge.h"

#include "core/context.h"
#include "core/dates.h"
#include "core/files.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/text.h"
#include "data/clubs.h"
#include "data/db.h"
#include "data/dialect.h"
#include "data/keys.h"
#include "import/held.h"
#include "person/fieldinfo.h"
#include "person/personform.h"
#include "person/tckimlik.h"

namespace zep::import {

using reports::StatusColour;

namespace {

QString L(const char* s)
{
    return QString::fromLatin1(s);
}

// Several columns can share one caption, which should appear once in the note.
void addUnique(QStringList& list, const QString& item)
{
    if (!list.contains(item))
        list.append(item);
}

}  // namespace

// The columns taken from the package, in the order they are entered in the form. Groups marked
// true are written for a new person only: an update leaves name, region, E50 and E53 as the
// registry has them. The list is built on the first call and shared afterwards.
const QList<CopiedColumns>& copiedColumns()
{
    static const QList<CopiedColumns> list = [] {
        auto cols = [](std::initializer_list<const char*> names) {
            QStringList out;
            for (const char* n : names)
                out.append(QLatin1String(n));
            return out;
        };
        QStringList fourth = cols({"Sokak", "Cadde", "No1", "Semt", "Mahalle", "Adres", "E10", "E16", "E19", "E14",
                                   "E17", "E15", "E18", "E21", "E22", "E23", "E24"});
        // Adds E26 to E42, both ends included, so the licence and identity numbers come in here
        // and are subject to the special checks in copyColumns.
        for (int i = 26; i <= 42; ++i)
            fourth.append(QStringLiteral("E%1").arg(i));
        fourth += cols({"E44", "E47", "E48", "E49"});
        QStringList eighth;
        for (int i = 59; i <= 67; ++i)
            eighth.append(QStringLiteral("E%1").arg(i));
        eighth += cols({"E70", "E75", "M3", "M4", "M7"});
        return QList<CopiedColumns>{
            {cols({"Ad_Soyad"}), true},      {cols({"Telefonlar", "Fax"}), false},
            {cols({"Vergi_Dairesi"}), true}, {fourth, false},
            {cols({"E53"}), true},           {cols({"E58"}), false},
            {cols({"Adi", "Soyadi"}), true}, {eighth, false},
            {cols({"E50"}), true},           {cols({"E25"}), false},
        };
    }();
    return list;
}

// An empty number fits, so callers that need one must test for that themselves. A number equal to
// the passport field, ignoring case, is accepted without a checksum if it has at least six
// characters: "ab1234" fits passport "AB1234". Anything else must pass the checksum.
bool fitIdentityNumber(const QString& number, const QString& passport)
{
    if (number.isEmpty())
        return true;
    if (passport.size() > 5 && passport.toUpper() == number.toUpper())
        return true;
    return person::TCKimlikDogrula(number);
}

// Always four entries, some possibly equal, because the callers bind exactly four values. Qt's own
// case conversion ignores Turkish rules and turns "i" into "I", so the Turkish upper case is
// listed beside it.
QStringList numberSpellings(const QString& number)
{
    const QString n = number.trimmed();
    return {n, turkishUpper(n), n.toUpper(), n.toLower()};
}

reports::StatusLine resultLine(bool update, bool saved, const QString& name, const QString& registry)
{
    if (!update) {
        if (saved)
            return {name + QStringLiteral(" (") + registry + QStringLiteral(") --> Yeni Kayıt Olarak Girildi."),
                    StatusColour::DarkGreen};
        return {name + QStringLiteral(" --> Kayıtta Problem Oluştu."), StatusColour::Red};
    }
    if (saved)
        return {name + QStringLiteral(" (") + registry + QStringLiteral(") --> Güncellendi."), StatusColour::DarkGreen};
    return {name + QStringLiteral(" --> Güncellemede Problem Oluştu."), StatusColour::Red};
}

Merger::Merger(Context& ctx, db::Connection& office, person::PersonForm& form, PhotoSource& photos,
               const PackageClub& club, HeldPrompts* held)
    : ctx_(ctx), office_(office), form_(form), photos_(photos), club_(club), held_(held)
{}

// Created on first use and then kept for the life of the merger.
PhotoFolder& Merger::photoFolder()
{
    if (!photoFolder_)
        photoFolder_.emplace(ctx_.host(ctx_.dataFolder()));
    return *photoFolder_;
}

// Hands the result over and leaves an empty one behind, so a candidate that never reaches the form
// cannot be taken for the one before it.
Merged Merger::take()
{
    Merged out = std::move(merged_);
    merged_ = Merged{};
    return out;
}

// To be called only after the commit: a number from a transaction that was undone must not raise
// the cached maximum. Updates give no new number, and without a cached value there is nothing to
// keep current.
void Merger::committed(const Merged& merged)
{
    // A number given to a person who is stored now: the next one lies above it.
    if (!merged.update && heldMax_)
        if (const auto n = numbers::parseInteger(merged.registry))
            heldMax_ = std::max(*heldMax_, *n);
}

// After a rollback the form still shows values the database no longer has, so it is loaded again.
void Merger::rolledBack(const Merged& merged)
{
    // The form was never touched for this candidate, so it needs no reload.
    if (!merged.tried)
        return;
    form_.setImportMode(false);
    // A new person's key went away with the transaction, so the form goes back to key 0; an
    // updated person still exists and is read again.
    form_.setPersonKey(merged.update ? merged.personKey : 0);
    form_.setImportMode(true);
    form_.load();
    form_.setImportMode(false);
}

// Returns true when the person has no club, is in the package's club already, or the office agrees
// to the move. A refusal adds its own line, so the caller simply returns.
bool Merger::otherClubAllowed(const QSqlRecord& candidate, const QSqlRecord& found, Lines& lines)
{
    const qint64 clubKey = db::integer(found, L("Client_Key"));
    QString other;
    // Above this bound Client_Key names a club and the keys are compared; otherwise only the club
    // name stored with the person in E16 is left to go by.
    if (clubKey > db::kFederationLinkKey) {
        if (clubKey == club_.key)
            return true;
        other = office_.scalar(QStringLiteral("select Durum from C_UYELIKSURESI where Durum_Key = ?"), {clubKey})
                    .toString();
        // A key whose club has no name on record falls back to the name stored with the person.
        if (other.isEmpty())
            other = db::text(found, L("E16"));
    } else {
        other = db::text(found, L("E16")).trimmed();
    }
    if (other.isEmpty() || other == club_.name)
        return true;
    const QString name = candidateName(candidate);
    Question q{name + QStringLiteral(" (Sistemde: ") + other + QStringLiteral(")\rSistemdeki Kişi Başka Bir Kulübe (") +
               other + QStringLiteral(") Kayıtlıdır; Paket ") + club_.name +
               QStringLiteral(" Kulübünden Gelmiştir.\rKişi Bu Paketle Güncellensin ve Kulübü Değiştirilsin mi?")};
    q.raisePixels = 8;
    q.noByDefault = true;
    if (ctx_.prompts.confirm(q)) {
        // Kept for the note about the changed club, which KayitIslemK adds only after a successful
        // save.
        clubChangedFrom_ = other;
        return true;
    }
    lines.add(name + QStringLiteral(" (Sistemde: ") + other +
                  QStringLiteral(") --> Başka Bir Kulübün Kaydı Olduğundan Güncellenmedi."),
              StatusColour::Black);
    return false;
}

// Asks whatever has to be asked before the form is touched; each "no" adds a line and leaves the
// person as it was.
void Merger::KayitGuncelle(const QSqlRecord& candidate, const QSqlRecord& found, Lines& lines)
{
    const QString name = candidateName(candidate);
    const qint64 key = db::integer(found, L("Musteri_Key"));
    // Cleared for each candidate, or the club change of an earlier one would be reported again.
    clubChangedFrom_.clear();
    if (!otherClubAllowed(candidate, found, lines))
        return;
    if (ctx_.edition.is("028")) {
        if (db::integer(found, L("Tip")) == 0) {
            Question q{name + QStringLiteral(" Sistemde Faal Olarak Kayıtlı Değildir.\rDevam Edilsinmi ?")};
            q.raisePixels = 8;
            if (!ctx_.prompts.confirm(q)) {
                lines.add(name + QStringLiteral(" --> Sistemde Faal Olarak Kayıtlı Değildir."), StatusColour::Black);
                return;
            }
        }
        // The second question of this edition, reached only when the first did not end the
        // candidate: any matching row in TURSORGU has to be confirmed by the office.
        if (office_.count(QStringLiteral("select count(*) from TURSORGU where Turnuva_Key = ? and Musteri_Key = ?"),
                          {1, key}) > 0) {
            Question q{name + QStringLiteral(" Sistemde Ceza Bilgisi Bulunmaktadır.\rDevam Edilsinmi ?")};
            q.raisePixels = 8;
            if (!ctx_.prompts.confirm(q)) {
                lines.add(name + QStringLiteral(" --> Sistemde Ceza Bilgisi Bulunmaktadır."), StatusColour::Black);
                return;
            }
        }
    }
    KayitIslemK(true, candidate, key, lines);
}

// Key 0 stands for a person not stored yet, both for the form and for the search for other holders
// of a number.
void Merger::KayitYeniGir(const QSqlRecord& candidate, Lines& lines)
{
    clubChangedFrom_.clear();
    KayitIslemK(false, candidate, 0, lines);
}

// Changes only the form; nothing reaches the database before its save. The lines go to a separate
// list, since they are true only if that save succeeds.
void Merger::copyColumns(bool update, const QSqlRecord& candidate, qint64 targetKey, Lines& lines)
{
    const QString name = candidateName(candidate);
    QStringList kept, cut;
    for (const CopiedColumns& group : copiedColumns()) {
        if (update && group.newOnly)
            continue;
        for (const QString& col : group.columns) {
            const bool date = person::isDateField(col);
            // Dates are read through their own conversion, so that the form receives them in its
            // own format.
            QString value = date ? db::date(candidate, col) : db::text(candidate, col);
            // Stored with blanks around, a licence number would not be found
            // held by the next person to bring it.
            if (col == QLatin1String("E26"))
                value = value.trimmed();
            if (col == QLatin1String("E42") && !fitIdentityNumber(value, db::text(candidate, L("E24"))))
                continue;  // the registry's own (or none) stays; the caller says so
            // A number that is a person's own never goes to a second person,
            // whatever the letter case it is written in.
            if ((col == QLatin1String("E42") || col == QLatin1String("E26")) && !value.trimmed().isEmpty()) {
                const QString v = value.trimmed();
                const QStringList spellings = numberSpellings(v);
                // The person being updated is excluded by key, so its own number coming back from
                // the club is no conflict. For a new person the key is 0.
                const auto holder = office_.first(
                    QStringLiteral("select Ad_Soyad, Vergi_Numarasi from C_MUSTERI where %1 in (?, ?, ?, ?) and "
                                   "Musteri_Key <> ? order by Musteri_Key limit 1")
                        .arg(col),
                    {spellings[0], spellings[1], spellings[2], spellings[3], targetKey});
                if (holder) {
                    lines.add(name + QStringLiteral(" --> ") +
                                  (col == QLatin1String("E42") ? QStringLiteral("T.C. Kimlik Numarası (")
                                                               : QStringLiteral("Lisans Numarası (")) +
                                  v + QStringLiteral(") Sistemde Başka Bir Kişiye (") +
                                  db::text(*holder, L("Ad_Soyad")) + u',' + db::text(*holder, L("Vergi_Numarasi")) +
                                  QStringLiteral(") Ait Olduğundan Aktarılmadı."),
                              StatusColour::Black);
                    // Only this column is left out; the rest of the candidate is still written.
                    continue;
                }
            }
            // What the club left empty is no news: the registry keeps what it knows.
            if (update && value.trimmed().isEmpty()) {
                const QString held = form_.state().field(col);
                // The note names a field only if the registry really holds something in it; a
                // field empty on both sides is passed over silently.
                if (!(date ? dates::isEmpty(held) : held.trimmed().isEmpty()))
                    addUnique(kept, person::fieldCaption(col, ctx_.edition));
                continue;
            }
            // No field of the form holds more than it lets one type.
            const int limit = person::entryLimit(col);
            if (!date && value.size() > limit) {
                // The original length is noted before the cut: 45 characters in a field of 30 are
                // reported as "45 karakterden 30".
                addUnique(cut, QStringLiteral("%1 (%2 karakterden %3)")
                                   .arg(person::fieldCaption(col, ctx_.edition))
                                   .arg(value.size())
                                   .arg(limit));
                value.truncate(limit);
            }
            // Has to come before the edit below, while the form still holds the registry's value.
            // Only a number that really changes is recorded.
            if ((col == QLatin1String("E42") || col == QLatin1String("E26")) && !value.trimmed().isEmpty() &&
                value.trimmed() != form_.state().field(col).trimmed())
                merged_.ownNumbers.append(col);
            form_.edit(col, date && value.isEmpty() ? dates::kEmptyMask : value);
        }
    }
    form_.setIndividual(!db::isEmpty(candidate, L("Ferdi")) && !db::text(candidate, L("Ferdi")).isEmpty());
    if (!kept.isEmpty())
        lines.add(name + QStringLiteral(" --> Pakette Boş Gelen Bilgilerin Sistemdeki Değerleri Korundu: ") +
                      kept.join(QStringLiteral(", ")) + u'.',
                  StatusColour::Black);
    if (!cut.isEmpty())
        lines.add(name + QStringLiteral(" --> Form Alanına Sığmayan Bilgiler Kısaltıldı: ") +
                      cut.join(QStringLiteral(", ")) + u'.',
                  StatusColour::Black);
}

// Brings the stored counter up to the highest number in use before a new person is given one. Must
// run before the form's save.
void Merger::raiseRegistryCounter()
{
    // Every number held, once a run. A number another desk gives meanwhile
    // comes from the counter read here, in the candidate's transaction; one
    // typed by hand above it is caught by the check before the commit.
    if (!heldMax_)
        heldMax_ = office_
                       .scalar(QStringLiteral("select max(%1) from C_MUSTERI where %2")
                                   .arg(db::dialect::integerKey(office_.engine(), QStringLiteral("Vergi_Numarasi")),
                                        db::dialect::allDigits(office_.engine(), QStringLiteral("Vergi_Numarasi"))))
                       .toLongLong();
    const QString last = db::lastRegistryNumber(office_);
    const auto counter = numbers::parseInteger(last);
    // A counter that cannot be read as a number is replaced too. With 0000120 stored and 134 as
    // the highest number held, 0000134 is written; a counter already at or above the maximum
    // stays.
    if (!counter || *counter < *heldMax_)
        office_.exec(QStringLiteral("update C_SAYI set SonSicil = ?"), {numbers::zeroPadded(*heldMax_, 7)});
}

// The common end of update and new entry. It returns without touching the form when there is no
// photo; otherwise it leaves its result in merged_ and at least one line in the list, whether or
// not the save succeeded.
void Merger::KayitIslemK(bool update, const QSqlRecord& candidate, qint64 targetKey, Lines& lines)
{
    const QString name = candidateName(candidate);
    const qint64 packageKey = db::integer(candidate, L("Musteri_Key"));
    const PackagePhoto photo = photos_.photo(packageKey);
    // A new person has no key yet, so only an update can rely on a photo already stored.
    const bool registryPhoto = update && photoFolder().has(targetKey);
    auto photoRefused = [&] {
        if (!photo.problem.isEmpty())
            lines.add(name + QStringLiteral(" --> Pakette Gelen Fotoğraf (") + photo.name +
                          QStringLiteral(") Alınmadı: ") + photo.problem +
                          (registryPhoto ? QStringLiteral("; Sistemdeki Fotoğrafı Korundu.") : QStringLiteral(".")),
                      StatusColour::Black);
    };

    // 1. Every person the office registers from an exam has a photo: the
    // package's, or for an update the one the registry already holds.
    if (!photo.usable() && !registryPhoto) {
        lines.add(name + QStringLiteral(" --> Sporcuya Ait Fotoğraf Dosyası Bulunamadı."), StatusColour::Black);
        photoRefused();
        return;
    }

    // 2. to 4. and 6. The caller's transaction is open: the person, its mark
    // in the result copy and the run's note commit together, or none of them.
    merged_ = Merged{};
    // Set before the form is first touched, so that rolledBack reloads it wherever the work stops
    // after this point.
    merged_.tried = true;
    merged_.update = update;
    merged_.personKey = targetKey;
    if (!update && ctx_.edition.clubMode())
        raiseRegistryCounter();
    // Import mode spans everything from the load to the last value read from the form, and is
    // switched off before the result is judged.
    form_.setImportMode(true);
    form_.setPersonKey(targetKey);
    form_.load();
    Lines notes;
    copyColumns(update, candidate, targetKey, notes);
    // Cleared so that the success of an earlier save cannot be taken for this one; both the return
    // value and the flag must confirm it.
    form_.state().saveSucceeded = false;
    const bool saved = form_.save() && form_.state().saveSucceeded;
    const QString registry = form_.state().field(L("Vergi_Numarasi"));
    const QString clubNow = form_.state().field(L("E16"));
    form_.setImportMode(false);
    if (saved) {
        merged_.saved = true;
        // For a new person this is the key it received in the save, replacing the 0 set above.
        merged_.personKey = form_.state().personKey;
        merged_.registry = registry;
        // All the numbers of a new person are new to the registry, so the full set replaces what
        // copyColumns gathered. An update keeps just the ones that changed.
        if (!update) {
            merged_.ownNumbers = {L("Vergi_Numarasi"), L("E42"), L("E26")};
        }
        if (photo.usable())
            merged_.photo = photo.bytes;
    }

    // 8.
    lines.list.append(resultLine(update, saved, name, registry));
    // The form's own checks say why; their boxes show once the transaction
    // is over.
    if (!saved && held_)
        for (const auto& m : held_->messages())
            lines.add(name + QStringLiteral(" --> ") + QString(m.second).replace(u'\r', u' '), StatusColour::Red);
    const QString identity = db::text(candidate, L("E42"));
    // copyColumns skips an unfit number silently; this is where the office learns of it, even if
    // the save failed.
    if (!fitIdentityNumber(identity, db::text(candidate, L("E24"))))
        lines.add(name + QStringLiteral(" --> T.C. Kimlik Numarası (") + identity +
                      QStringLiteral(") Hatalı Olduğundan Aktarılmadı."),
                  StatusColour::Black);
    if (saved) {
        // Fields kept or cut and numbers left out are worth telling only for a person who was
        // really written.
        lines.list += notes.list;
        // The office may have agreed to the move while the form still ended up with the same club;
        // then there is no change to report.
        if (!clubChangedFrom_.isEmpty() && clubNow != clubChangedFrom_)
            lines.add(name + QStringLiteral(" --> Kulübü ") + clubChangedFrom_ + QStringLiteral(" İken ") + clubNow +
                          QStringLiteral(" Olarak Değiştirildi."),
                      StatusColour::Black);
        photoRefused();
    }
}

}  // namespace zep::import
