/*
 * Carries out what follows a pick on the person form: detail dialogs for coach, referee and belt
 * grades, the licence dialog for a club, and the choice of branches by age. Each exported function
 * runs its worker inside one guard that turns database errors into a message. A dialog worker
 * first decides whether to ask, then writes a confirmed answer into the form state and, for a
 * person already stored, a detail row at once. For a new person the answer stays in the state. The
 * grade and belt workers read the picked name from the state, so the caller must set it first.
 */
#include "person/reactions.h"

#include "person/licencerow.h"

#include "core/context.h"
#include "core/dates.h"
#include "core/numbers.h"
#include "data/db.h"
#include "data/keys.h"
#include "data/nameorder.h"
#include "data/rows.h"
#include "person/details/certificates.h"
#include "person/details/messages.h"
#include "person/licence_season.h"

namespace zep::person::reactions {

namespace {

const QString kCareerTab = QStringLiteral("Kariyer Bilgileri");
const QString kLicenceTab = QStringLiteral("Sporcu Lisans");

// Dialog answers use an empty text for no date, while the form's date fields use the mask.
QString dateField(const QString& ddmmyyyy)
{
    return ddmmyyyy.isEmpty() ? dates::kEmptyMask : ddmmyyyy;
}

bool endsInDan(const QString& belt)
{
    return belt.trimmed().toUpper().endsWith(QStringLiteral("DAN"));
}

// The dan number of a dan grade is its first character.
int danNumber(const QString& belt)
{
    // digitValue gives -1 for a character that is no digit, the same as for an empty name. "3.DAN"
    // gives 3.
    return belt.isEmpty() ? -1 : belt.at(0).digitValue();
}

// A name that is not in the list gives 0, which callers read as "no key". Of equal names the
// lowest key wins.
qint64 beltKeyByName(db::Connection& c, const QString& name)
{
    return c
        .scalar(QStringLiteral("SELECT Kusak_Key FROM KUSAK WHERE Kusak_Adi = ? ORDER BY Kusak_Key LIMIT 1"), {name})
        .toLongLong();
}

// The kind is part of the search because the table holds the grades of several kinds, and one name
// may occur under more than one.
qint64 gradeKeyByName(db::Connection& c, const QString& kind, const QString& name)
{
    return c
        .scalar(QStringLiteral("SELECT Durum_Key FROM C_UYEKULLANICI WHERE tip2 = ? AND Durum = ? "
                               "ORDER BY Durum_Key LIMIT 1"),
                {kind, name})
        .toLongLong();
}

void showDbError(Context& ctx, const db::DbError& e)
{
    ctx.prompts.error(details::databaseErrorText(e.text()));
}

// The 028 dan promotion questions; false when the answer is to be cancelled.
bool danPromotionAccepted(Context& ctx, const FormState& s, const GradeAnswer& a)
{
    const QString previous = s.previousBelt;
    const QString belt = s.field(QStringLiteral("E25"));
    const QString previousDate = s.field(QStringLiteral("M7"));
    const auto from = dates::parse(previousDate);
    // M7 still holds the previous belt's date here, since the answer is copied to the form only
    // after this check. Without a readable date no interval can be worked out, so the promotion is
    // refused outright.
    if (!from) {
        ctx.prompts.error(previous + QStringLiteral(" Tarihi Hatalı. Lütfen Düzeltiniz ...!"));
        return false;
    }
    // One step up passes silently: 2.DAN to 3.DAN gives 3 = 2 + 1. From 2.DAN to 4.DAN the user
    // has to agree.
    if (danNumber(belt) != danNumber(previous) + 1 &&
        !ctx.prompts.ask(previous + QStringLiteral("'dan ") + belt +
                         QStringLiteral("'a geçtiniz. Devam edilsin mi...?")))
        return false;
    if (const auto to = dates::parse(a.date)) {
        // The interval must reach the number of the new dan. For 3.DAN a result of 2 raises the
        // question, a result of 3 does not. A new date that cannot be parsed is treated as not
        // entered.
        if (dates::ageByDayCount(*from, *to) < danNumber(belt) &&
            !ctx.prompts.ask(
                QStringLiteral("DAN'ların alındığı tarihler arasındaki fark yeterli değildir. Devam edilsin mi...?")))
            return false;
    } else if (!ctx.prompts.ask(belt + QStringLiteral(" alındığı tarihi girmediniz. Devam edilsin mi...?"))) {
        return false;
    }
    return true;
}

// The 052 partner details of the belt dialog; the partner is found by the
// registry number the belt pick leaves in E58, else by the full name.
void partnerRequest(Context& ctx, db::Connection& c, const FormState& s, GradeRequest& r)
{
    const QString partner = s.field(QStringLiteral("E25"));
    const QString registry = s.field(QStringLiteral("E58"));
    std::optional<QSqlRecord> row;
    if (!registry.isEmpty()) {
        const db::Rows rows = c.rows(QStringLiteral("SELECT Vergi_Numarasi, M3, Vergi_Dairesi, E16, E15 FROM "
                                                    "C_MUSTERI WHERE Vergi_Numarasi = ?"),
                                     {registry});
        // A registry number found more than once identifies nobody. The search then goes on by
        // full name, where the lowest Musteri_Key wins.
        if (rows.size() == 1)
            row = rows.first();
    }
    if (!row)
        row = c.first(QStringLiteral("SELECT Vergi_Numarasi, M3, Vergi_Dairesi, E16, E15 FROM C_MUSTERI "
                                     "WHERE Ad_Soyad = ? ORDER BY Musteri_Key"),
                      {partner});
    r.placeCaption = QStringLiteral("Sicil No");
    r.placeReadOnly = true;
    // Without a match the number already in the field is shown, and the request keeps its general
    // prompt.
    r.place = row ? db::text(*row, QStringLiteral("Vergi_Numarasi")) : registry;
    if (!row)
        return;
    // This warning and the next only inform; the dialog opens either way.
    if (db::text(*row, QStringLiteral("E16")) != s.field(QStringLiteral("E16")))
        ctx.prompts.plain(QStringLiteral("UYARI...! Seçilen partnerin Kulübü farklıdır ...!"));
    const QString sex = s.field(QStringLiteral("E15"));
    if (!sex.isEmpty() && sex == db::text(*row, QStringLiteral("E15")))
        ctx.prompts.plain(QStringLiteral("UYARI...! Seçilen partnerin cinsiyeti aynıdır ...!"));
    r.prompt = QStringLiteral("Partner Adı Soyadı: ") + partner + QStringLiteral("\r") + QStringLiteral("Bölgesi: ") +
               db::text(*row, QStringLiteral("Vergi_Dairesi")) + QStringLiteral(", Doğum Tarihi: ") +
               db::date(*row, QStringLiteral("M3")) + QStringLiteral("\r") +
               QStringLiteral("Lütfen DOĞRU SPORCUYU seçtiğinizden emin olunuz");
}

// Describes one kind of grade so that gradeChanged can serve coaches and referees alike. The
// member pointers name the state's slots for the picked key and the pending certificate. The visa
// list needs three columns, because gradeChanged indexes 0 to 2.
struct Grade {
    QString field, place, date;
    QStringList visa;  // newest first
    QString caption;
    QString kind;  // tip2 of C_UYEKULLANICI
    details::Certificate certificate;
    qint64 FormState::*picked;
    PendingCertificate FormState::*pending;
    qint64 proposeFrom;  // grade key from which 028 proposes a number
};

const Grade kCoach{QStringLiteral("E52"),        QStringLiteral("E56"),
                   QStringLiteral("M5"),         {QStringLiteral("E69"), QStringLiteral("E79"), QStringLiteral("E80")},
                   QStringLiteral("Antrenör"),   QStringLiteral("A"),
                   details::Certificate::Coach,  &FormState::pickedCoachKey,
                   &FormState::coachCertificate, 140};
// With 0 as the starting key, 028 proposes a number for each referee grade, while coach grades get
// one from key 140 on.
const Grade kReferee{
    QStringLiteral("E51"),          QStringLiteral("E57"),
    QStringLiteral("M6"),           {QStringLiteral("E68"), QStringLiteral("E77"), QStringLiteral("E78")},
    QStringLiteral("Hakem"),        QStringLiteral("H"),
    details::Certificate::Referee,  &FormState::pickedRefereeKey,
    &FormState::refereeCertificate, 0};

void gradeChanged(Context& ctx, db::Connection& c, FormState& s, FormView& view, const Grade& g)
{
    const QString grade = s.field(g.field);
    // The exam import fills fields without anyone at the screen: no dialog.
    if (s.loading || s.importMode || grade.isEmpty())
        return;
    const bool is052 = ctx.edition.is("052");
    if (s.personKey != 0)
        view.showTab(kCareerTab);
    // The field may hold a name without a picked key, for example after a load; the key is then
    // looked up by name.
    qint64 gradeKey = s.*g.picked;
    if (gradeKey == 0)
        gradeKey = gradeKeyByName(c, g.kind, grade);

    GradeRequest r;
    r.showNumber = !is052;
    if (ctx.edition.is("028") && gradeKey >= g.proposeFrom)
        r.number = details::proposedNumber(c, g.certificate, s.personKey);
    r.prompt =
        grade + (is052 ? QStringLiteral(" Lisansının Verildiği Yeri, Tarihi veya Vize Yılını Giriniz.")
                       : QStringLiteral(" Lisansının Verildiği Yer, Tarih, Karar Numarası ve Vize Yılını Giriniz."));
    r.lastCaption = QStringLiteral("Vize Yılı");
    r.showLast = true;
    r.lastIsStyle = false;

    const GradeAnswer a = ctx.prompts.gradeEntry(r);
    if (!a.confirmed)
        return;

    // A new visa year pushes the older ones down: A, B, C with a new D become D, A, B, and C is
    // dropped. The copies run from the oldest slot, otherwise A would overwrite B before B has
    // moved. An empty year, or the one already newest, moves nothing.
    if (!is052 && !a.last.isEmpty() && a.last != s.field(g.visa[0])) {
        s.set(g.visa[2], s.field(g.visa[1]));
        s.set(g.visa[1], s.field(g.visa[0]));
        s.set(g.visa[0], a.last);
    }
    s.set(g.place, a.place);
    s.set(g.date, dateField(a.date));
    // Under 052 the dialog hides the number box, and the text of its last box is stored as the
    // certificate number instead.
    const QString number = is052 ? a.last : a.number;
    s.*g.pending = PendingCertificate{number, a.diploma};
    view.fieldsChanged();

    // A grade that is not in the list has no key to store.
    if (s.personKey == 0 || gradeKey == 0)
        return;
    details::CertificateRow row;
    row.number = number;
    row.gradeKey = gradeKey;
    row.date = a.date;
    row.place = a.place;
    row.diploma = a.diploma;
    details::writeCertificate(ctx, c, s, view, g.certificate, row);
}

// Runs in two ways. After a belt pick, the answer goes to the form's belt fields and to a detail
// row. With styleAdding, the dialog asks for the belt as well and the answer goes to the detail
// row only, leaving the form's belt as it is.
void beltChangedNow(Context& ctx, db::Connection& c, FormState& s, FormView& view)
{
    const bool is028 = ctx.edition.is("028");
    const bool is052 = ctx.edition.is("052");
    const QString belt = s.field(QStringLiteral("E25"));
    if (s.importMode || ctx.edition.regionMode || s.loading)
        return;
    if (belt.isEmpty() && !s.styleAdding)
        return;
    if (s.styleAdding && is052)
        return;

    GradeRequest r;
    r.firstBeltKey = is028 ? 75 : 0;
    r.showBelt = s.styleAdding;
    r.prompt = s.styleAdding ? QStringLiteral("Lütfen Kuşak ve Stil ile ilgili aşağıdaki bilgileri giriniz.")
                             : QStringLiteral("Lütfen seçmiş olduğunuz Kuşakla ilgili aşağıdaki bilgileri giriniz.");
    if (s.personKey != 0)
        view.showTab(kCareerTab);
    // Comes after the general prompt is set, because a partner that is found replaces that prompt.
    if (is052)
        partnerRequest(ctx, c, s, r);

    qint64 beltKey = s.pickedBeltKey;
    if (!s.styleAdding && beltKey == 0)
        beltKey = beltKeyByName(c, belt);
    r.number.clear();
    r.diploma.clear();
    // When a style is added the belt is not known yet, so the number is proposed regardless of the
    // key.
    if (is028 && (s.styleAdding || beltKey >= 75))
        r.number = details::proposedNumber(c, details::Certificate::Belt, s.personKey);

    // Without entries in STIL the style box is hidden, and the form's style is left untouched
    // further down.
    const bool styles = c.count(QStringLiteral("SELECT count(*) FROM STIL")) > 0;
    r.showLast = styles;
    r.lastIsStyle = true;
    r.lastCaption = QStringLiteral("Stil");
    r.last = styles && !s.styleAdding ? s.field(QStringLiteral("Stil")) : QString();

    GradeAnswer a = ctx.prompts.gradeEntry(r);

    // The questions concern a step from dan to dan with an earlier date on the form; a first dan
    // after a coloured belt skips them. They must come before M7 is overwritten below.
    if (is028 && !s.styleAdding && a.confirmed && !dates::isEmpty(s.field(QStringLiteral("M7"))) &&
        endsInDan(s.previousBelt) && endsInDan(belt) && !danPromotionAccepted(ctx, s, a)) {
        a.confirmed = false;
        // The previous belt goes back; the form shows it without running
        // this reaction again (fieldsChanged never reacts).
        s.set(QStringLiteral("E25"), s.previousBelt);
        s.pickedBeltKey = beltKeyByName(c, s.previousBelt);
        view.fieldsChanged();
        return;
    }

    // Only 052 brings the previous belt back on cancel. In other editions the picked belt stays in
    // E25, without a new place, date or row.
    if (!a.confirmed) {
        if (is052) {
            s.set(QStringLiteral("E25"), s.previousBelt);
            view.fieldsChanged();
        }
        return;
    }

    if (!s.styleAdding) {
        // Under 052 this is the partner's registry number; pick compares it with the old one to
        // offer the new partner's branches.
        s.set(QStringLiteral("E58"), a.place);
        if (styles)
            s.set(QStringLiteral("Stil"), a.last);
        s.set(QStringLiteral("M7"), dateField(a.date));
        s.beltCertificate = PendingCertificate{a.number, a.diploma};
        view.fieldsChanged();
    }

    const qint64 rowBelt = s.styleAdding ? a.beltKey : beltKey;
    if (s.personKey == 0 || rowBelt == 0)
        return;
    details::CertificateRow row;
    row.number = a.number;
    row.gradeKey = rowBelt;
    row.date = a.date;
    row.place = a.place;
    row.diploma = a.diploma;
    row.style = styles ? a.last : QString();
    details::writeCertificate(ctx, c, s, view, details::Certificate::Belt, row);
}

void clubPickedNow(Context& ctx, db::Connection& c, FormState& s, FormView& view, qint64 clubKey,
                   const QString& clubName, const QString& clubRegion, bool licenceTabShown)
{
    const QString region = s.field(QStringLiteral("Vergi_Dairesi"));
    if (region.isEmpty()) {
        ctx.prompts.plain(QStringLiteral("Lütfen Önce Sporcunun Bölgesini Seçiniz ...!"));
        view.focusField(QStringLiteral("Vergi_Dairesi"));
        return;
    }
    s.set(QStringLiteral("E16"), clubName);
    view.fieldsChanged();
    // A club of the region "FERDİ" fits each person. Another mismatch gives a warning, but the
    // club stays picked.
    if (clubRegion != QStringLiteral("FERDİ") && clubRegion != region) {
        ctx.prompts.plain(
            QStringLiteral("DİKKAT ...! Seçtiğiniz Kulübün Bölgesi ile Sporcunun Bölgesi Aynı Değildir."));
        view.focusField(QStringLiteral("E16"));
    }
    // The licence tab is hidden in region mode: no licence dialog there.
    if (!licenceTabShown || s.loading || ctx.edition.regionMode || s.field(QStringLiteral("E16")).isEmpty())
        return;

    // Cleared before the dialog, so that a cancel does not leave the licence of an earlier club
    // pick waiting.
    s.licence = PendingLicence{};
    LicenceRequest r;
    r.licenceNumber = s.field(QStringLiteral("E26"));
    r.clubKey = clubKey;
    r.clubName = clubName;
    // The person holds the region as text while a licence row needs its key. Without a match the
    // request keeps its default region.
    if (const auto row = c.locatePrefix(QStringLiteral("SELECT Durum_Key, Durum FROM C_UYELIKTURU ORDER BY ") +
                                            db::nameOrderKey(QStringLiteral("Durum")),
                                        {}, QStringLiteral("Durum"), region)) {
        r.regionKey = db::integer(*row, QStringLiteral("Durum_Key"));
        r.regionName = db::text(*row, QStringLiteral("Durum"));
    }
    const LicenceAnswer a = ctx.prompts.licenceEntry(r);
    if (!a.confirmed)
        return;

    PendingLicence& l = s.licence;
    l.licenceNumber = a.licenceNumber;
    l.regionKey = a.regionKey;
    l.clubKey = a.clubKey;
    // The empty mask becomes an empty text, which insertLicenceRow stores as NULL.
    l.licenceDate = dates::isEmpty(a.licenceDate) ? QString() : a.licenceDate;
    l.visaDate = dates::isEmpty(a.visaDate) ? QString() : a.visaDate;
    l.transferDate = dates::isEmpty(a.transferDate) ? QString() : a.transferDate;
    l.category = a.category;
    l.note = a.note;
    if (s.personKey == 0)
        return;

    try {
        // Key and row belong to one transaction. On a failure the function ends before the form is
        // refreshed, and the answer stays in s.licence.
        db::Transaction tx(c);
        insertLicenceRow(c, s.personKey, l);
        tx.commit();
    } catch (const db::DbError& e) {
        showDbError(ctx, e);
        return;
    }
    // The licence number and visa year follow the rows, as after an edit in
    // the licence grid.
    licenceFromRows(ctx.edition, c, s);
    view.fieldsChanged();
    view.reloadGrid(QStringLiteral("F_LNC"));
    view.showTab(kLicenceTab);
}

QStringList birthDateLeftNow(Context& ctx, db::Connection& c, FormState& s, FormView& view)
{
    if (!ctx.edition.is("052"))
        return {};
    const QString text = s.field(QStringLiteral("M3"));
    if (dates::isEmpty(text))
        return {};
    const auto birth = dates::parse(text);
    if (!birth) {
        ctx.prompts.error(QStringLiteral("Hatalı Doğum Tarihi Girdiniz. Lütfen Düzeltiniz....!"));
        return {};
    }
    s.set(QStringLiteral("M3"), dates::format(*birth));
    view.fieldsChanged();

    const QDate today = ctx.clock.today();
    // The age is counted up to tomorrow. Above the edition's limit only calendar years count: born
    // in 1990 and seen in 2012 gives 22, whether or not the birthday has passed.
    int age = dates::ageByDayCount(*birth, today.addDays(1));
    if (age > ctx.edition.licenceAgeLimit())
        age = today.year() - birth->year();

    QStringList categories;
    // Both age bounds are inclusive, so at 12 the ranges 10 to 12 and 12 to 14 both apply.
    for (const QSqlRecord& r : c.rows(QStringLiteral("SELECT Durum FROM C_BRANSADI WHERE Yas1 <= ? AND Yas2 >= ? "
                                                     "AND Durum_Key > 2 ORDER BY Durum_Key"),
                                      {age, age}))
        categories.append(db::text(r, QStringLiteral("Durum")));

    const QString partner = s.field(QStringLiteral("E58"));
    if (!partner.isEmpty()) {
        const db::Rows found =
            c.rows(QStringLiteral("SELECT E53, E54, E55 FROM C_MUSTERI WHERE Vergi_Numarasi = ?"), {partner});
        // The partner's branches join the list even when this person's age would not give them,
        // provided that exactly one person has the number. "-" counts as no branch.
        if (found.size() == 1) {
            for (const char* col : {"E53", "E54", "E55"}) {
                const QString b = db::text(found.first(), QString::fromLatin1(col));
                if (!b.isEmpty() && b != QStringLiteral("-"))
                    categories.append(b);
            }
        }
    }

    // Every category is a bound value; the suffix is compared exactly.
    QString where = QStringLiteral("Durum_Key = 1");
    db::Params params;
    // A branch is offered when its name ends in a category. For a name of 12 characters and a
    // category of 5, the comparison starts at 12 - 5 + 1 = 8 and covers the last 5. The length
    // test keeps that start at 1 or more. Each clause has three placeholders, hence the three
    // bound values.
    for (const QString& cat : categories) {
        where +=
            QStringLiteral(" OR (length(Durum) >= length(?) AND substr(Durum, length(Durum) - length(?) + 1) = ?)");
        params << cat << cat << cat;
    }
    QStringList branches;
    for (const QSqlRecord& r :
         c.rows(QStringLiteral("SELECT Durum FROM C_BRANS WHERE ") + where + QStringLiteral(" ORDER BY Durum"), params))
        branches.append(db::text(r, QStringLiteral("Durum")));
    db::sortNames(branches);
    return branches;
}

// A database that fails while a reaction reads or writes: the person is told,
// and the open transaction has already rolled back.
template <class F>
auto guarded(Context& ctx, F f) -> decltype(f())
{
    // Nothing is restored on an error: fields that a worker set before the failing call keep their
    // new values.
    try {
        return f();
    } catch (const db::DbError& e) {
        showDbError(ctx, e);
    }
    // The default value of the worker's result: an empty list for birthDateLeft, which callers
    // read as no narrowing, and nothing for the void workers.
    return decltype(f())();
}

}  // namespace

void beltChanged(Context& ctx, db::Connection& c, FormState& s, FormView& view)
{
    guarded(ctx, [&] { beltChangedNow(ctx, c, s, view); });
}

void coachGradeChanged(Context& ctx, db::Connection& c, FormState& s, FormView& view)
{
    guarded(ctx, [&] { gradeChanged(ctx, c, s, view, kCoach); });
}

void refereeGradeChanged(Context& ctx, db::Connection& c, FormState& s, FormView& view)
{
    guarded(ctx, [&] { gradeChanged(ctx, c, s, view, kReferee); });
}

void clubPicked(Context& ctx, db::Connection& c, FormState& s, FormView& view, qint64 clubKey, const QString& clubName,
                const QString& clubRegion, bool licenceTabShown)
{
    guarded(ctx, [&] { clubPickedNow(ctx, c, s, view, clubKey, clubName, clubRegion, licenceTabShown); });
}

QStringList birthDateLeft(Context& ctx, db::Connection& c, FormState& s, FormView& view)
{
    return guarded(ctx, [&] { return birthDateLeftNow(ctx, c, s, view); });
}

}  // namespace zep::person::reactions
