/*
 * Reads, checks and writes the club's identity record on behalf of a window that holds only the
 * typed values. open() settles whether an existing record is edited or a new one made, and write()
 * depends on that through mode_ and editedKey_. save() is check() followed by store(); a caller
 * with more to write runs the two itself, and must not store what check() refused. After a
 * successful write the exchange object receives the new name and region, and saved_ lets close()
 * succeed.
 */
#include "login/clubidentity.h"

#include "data/clubs.h"

#include "core/context.h"
#include "data/db.h"
#include "data/keys.h"
#include "data/nameorder.h"
#include "login/texts.h"
#include "web/exchange.h"

#include <algorithm>

namespace zep::login {

const std::array<ClubFieldDef, kClubFieldCount>& clubFields()
{
    // The one place that ties a field to its column: open() reads and write() stores by walking
    // this table, so a field added here must also be in the enum and in kClubFieldCount.
    static const std::array<ClubFieldDef, kClubFieldCount> f = {{
        {ClubField::Name, "Durum", "Kulüp Adı", 40},
        {ClubField::Person, "Ad_Soyad", "Yetkili Kişi", 40},
        {ClubField::WorkPhone, "Telefonlar", "İş Telefonu", 40},
        {ClubField::Mobile, "E3", "Cep Telefonu", 50},
        {ClubField::HomePhone, "E4", "Ev Telefonu", 50},
        {ClubField::Fax, "Fax", "Fax Numarası", 30},
        {ClubField::Region, "E1", "Bölge", 50},
        {ClubField::Address, "Cadde", "Adres", 40},
        {ClubField::District, "Ilce", "İlçe", 20},
        {ClubField::PostalCode, "PostaKodu", "Posta Kodu", 20},
        {ClubField::City, "Il", "İl", 20},
    }};
    return f;
}

ClubField nextClubField(ClubField f)
{
    // Stepping by number relies on the enum being in Enter order. SaveButton maps to itself, as
    // one more step would leave the enum.
    return f == ClubField::City || f == ClubField::SaveButton ? ClubField::SaveButton : ClubField(int(f) + 1);
}

ClubIdentity::ClubIdentity(Context& context, db::Connection& connection, web::Exchange& exchange)
    : ctx_(context), c_(connection), exchange_(exchange)
{}

// Catches no DbError: a failed query reaches the caller.
ClubIdentity::Opening ClubIdentity::open()
{
    Opening o;
    o.nameAsLink = exchange_.clubList().arrived();
    for (const QSqlRecord& r : c_.rows(QStringLiteral("SELECT Durum FROM C_UYELIKTURU ORDER BY Durum")))
        o.regions.append(db::text(r, QStringLiteral("Durum")));
    // The engine orders by code point (Ç, Ğ, İ, Ö, Ş, Ü after Z); the list is read in the alphabet's order.
    db::sortNames(o.regions);

    if (mode_ == Mode::EditExisting) {
        const auto row = db::clubIdentity(c_);
        if (row) {
            editedKey_ = db::integer(*row, QStringLiteral("Durum_Key"));
            for (const ClubFieldDef& d : clubFields())
                o.values[d.field] = db::text(*row, QLatin1String(d.column));
            o.nameNavy = true;
            o.focus = ClubField::SaveButton;
            return o;
        }
        // No record was found, so the mode itself changes; otherwise write() would later try to
        // update a row that does not exist.
        mode_ = Mode::NewClub;
    }
    editedKey_ = 0;
    o.focus = ClubField::Name;
    return o;
}

ClubField ClubIdentity::lookupNumber(ClubValues& values)
{
    const web::ClubList& list = exchange_.clubList();
    if (!list.arrived())
        return ClubField::SaveButton;
    if (values[ClubField::Region].isEmpty()) {
        ctx_.prompts.error(texts::kLookupNoRegion);
        return ClubField::Region;
    }
    // When the list knows no such number in this region, the typed text stays as it is and no
    // message is shown.
    if (const auto name = list.nameOfNumber(values[ClubField::Name], values[ClubField::Region]))
        values[ClubField::Name] = *name;
    return ClubField::SaveButton;
}

ClubIdentity::SaveResult ClubIdentity::save(const ClubValues& values)
{
    // A refused check has already shown its message, so its result goes back unchanged with the
    // field to focus.
    const SaveResult checked = check(values);
    if (!checked.saved)
        return checked;
    try {
        store(values);
    } catch (const db::DbError& e) {
        ctx_.prompts.error(texts::kSaveFailed + u'\r' + e.text());
        return SaveResult{false, ClubField::Name};
    }
    ctx_.prompts.plain(texts::kSaved);
    return SaveResult{true, ClubField::SaveButton};
}

// Runs from the cheapest test to the database query and stops at the first refusal, so one message
// is shown at a time. A DbError from the query becomes a refusal too and does not leave this
// method.
ClubIdentity::SaveResult ClubIdentity::check(const ClubValues& values)
{
    const QString& name = values[ClubField::Name];
    const QString& region = values[ClubField::Region];
    auto refuse = [this](const QString& text, ClubField focus) {
        ctx_.prompts.error(text);
        return SaveResult{false, focus};
    };
    if (name.isEmpty())
        return refuse(texts::kNoClubName, ClubField::Name);
    if (name.startsWith(u' '))
        return refuse(texts::kLeadingBlank, ClubField::Name);
    if (name.endsWith(u' '))
        return refuse(texts::kTrailingBlank, ClubField::Name);
    // A name of exactly 10 characters passes, one of 9 is refused. Outer blanks were refused
    // above, so they cannot pad a short name.
    if (name.size() < 10)
        return refuse(texts::kShortName, ClubField::Name);
    if (name.contains(u'/') || name.contains(u'\\'))
        return refuse(texts::kSlashes, ClubField::Name);
    if (region.isEmpty())
        return refuse(texts::kNoRegion, ClubField::Region);
    // Also puts the main window's notice and the exam button right.
    const web::NameCheck check = exchange_.checkClubName(name, region);
    // A notice counts as a refusal, and its own text is what the person sees.
    if (check.noticeShown())
        return refuse(check.noticeText, ClubField::Name);

    try {
        if (!checkDuplicates(values))
            return SaveResult{false, ClubField::Name};
    } catch (const db::DbError& e) {
        return refuse(texts::kSaveFailed + u'\r' + e.text(), ClubField::Name);
    }
    return SaveResult{true, ClubField::SaveButton};
}

void ClubIdentity::store(const ClubValues& values)
{
    // Comes first because it may throw: then neither the exchange's values nor the saved mark
    // change.
    write(values);
    // The main window's own values follow the record, so that a club list
    // arriving later is checked against the name just saved.
    exchange_.clubName = values[ClubField::Name];
    exchange_.region = values[ClubField::Region];
    saved_ = true;
}

bool ClubIdentity::checkDuplicates(const ClubValues& values)
{
    const QString& name = values[ClubField::Name];
    const QString& person = values[ClubField::Person];
    const QString& region = values[ClubField::Region];
    // When editing, the record's own row is passed over below; otherwise saving with an unchanged
    // name would be refused as a duplicate of itself.
    const bool skip = mode_ == Mode::EditExisting;
    const db::Rows rows =
        c_.rows(QStringLiteral("SELECT Durum_Key, Durum, Ad_Soyad, E1 FROM C_UYELIKSURESI ORDER BY Durum_Key"));
    for (const QSqlRecord& r : rows) {
        if (skip && db::integer(r, QStringLiteral("Durum_Key")) == editedKey_)
            continue;
        const QString durum = db::text(r, QStringLiteral("Durum"));
        const QString adSoyad = db::text(r, QStringLiteral("Ad_Soyad"));
        // Names are compared exactly, so a difference in case alone is no duplicate. An empty
        // column never matches.
        if (!durum.isEmpty() && durum == name) {
            ctx_.prompts.error(durum.left(35) + texts::kRegistered);
            return false;
        }
        if (!adSoyad.isEmpty() && adSoyad == person && db::text(r, QStringLiteral("E1")) == region) {
            Question q;
            q.text = adSoyad.left(35) + texts::kPersonRegistered + u'\r' + texts::kContinue;
            q.raisePixels = 8;
            // "Evet" ends the duplicate check: the save goes on.
            return ctx_.prompts.confirm(q);
        }
    }
    return true;
}

void ClubIdentity::write(const ClubValues& values)
{
    // The key, the row, its values and the name in the person rows belong to one transaction, so
    // no person row carries a club name whose record was not saved.
    db::Transaction tx(c_);
    qint64 key = editedKey_;
    if (mode_ == Mode::NewClub) {
        key = db::takeKey(c_, db::Counter::Club);
        // Inserts the bare key only; the UPDATE below fills the fields for new and existing
        // records alike.
        c_.exec(QStringLiteral("INSERT INTO C_UYELIKSURESI (Durum_Key) VALUES (?)"), {key});
    }
    QStringList sets;
    db::Params params;
    for (const ClubFieldDef& d : clubFields()) {
        sets.append(QStringLiteral("\"%1\" = ?").arg(QLatin1String(d.column)));
        params.append(values[d.field]);
    }
    // The key goes last because its ? stands in the WHERE clause, after those of the columns.
    params.append(key);
    // Anything but one changed row means the record is gone, and an UPDATE that matches nothing is
    // no error to the database by itself.
    if (c_.exec(QStringLiteral("UPDATE C_UYELIKSURESI SET %1 WHERE Durum_Key = ?").arg(sets.join(QStringLiteral(", "))),
                params) != 1)
        throw db::DbError(QStringLiteral("Kulüp kaydı bulunamadı (Durum_Key %1).").arg(key));
    // The federation's key belongs to the old name: the next start asks for the new one.
    c_.exec(QStringLiteral("UPDATE C_UYELIKSURESI SET E3 = '' WHERE Durum_Key = 1"));
    c_.exec(QStringLiteral("UPDATE C_MUSTERI SET E16 = ?"), {values[ClubField::Name]});
    tx.commit();
    // Only after the commit: a second save then updates this record instead of inserting another,
    // while a failed one leaves mode and key as they were for a new try.
    mode_ = Mode::EditExisting;
    editedKey_ = key;
}

// Asks for one successful save at some time, not for the latest edits to be saved.
bool ClubIdentity::close()
{
    if (saved_)
        return true;
    ctx_.prompts.error(texts::kSaveFirst);
    return false;
}

}  // namespace zep::login
