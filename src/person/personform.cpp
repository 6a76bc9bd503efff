/*
 * Holds the state behind the person form and carries it between the database, the user's input and
 * the save. load() fills the shared state s_ from the person's row, or with the defaults of a new
 * person; edit(), pick() and captionClicked() then change it, with some picks running a reaction
 * that may ask further or put a value back; save() hands the state to checkAndSave. The key must
 * be in the state before load(), which keeps only that and the import mode. What load() sets
 * itself does not count as an edit.
 */
#include "person/personform.h"

#include "person/changedsince.h"

#include "core/context.h"
#include "core/dates.h"
#include "core/files.h"
#include "core/paths.h"
#include "data/clubs.h"
#include "data/db.h"
#include "data/marks.h"
#include "data/nameorder.h"
#include "person/licence_season.h"
#include "person/reactions.h"
#include "person/save.h"

namespace zep::person {

namespace {

const QString kPersonalTab = QStringLiteral("Kişisel Bilgiler");

// Case matters, and an empty belt does not end in DAN, so the 028 rules below treat a blank old
// belt like a lower grade.
bool endsInDan(const QString& belt)
{
    return belt.endsWith(QStringLiteral("DAN"));
}

bool isClubTitle(const QString& title)
{
    static const QStringList titles = {QStringLiteral("KLUP"), QStringLiteral("KLÜP"), QStringLiteral("KULUP"),
                                       QStringLiteral("KULÜP"), QStringLiteral("İPTAL KULÜP")};
    return titles.contains(title);
}

// The column names are parameters because the lists use different key and name columns. Rows keep
// the order of the query, and the extra text stays empty unless a column is named for it.
QList<PickEntry> entries(db::Connection& c, const QString& query, const QString& keyColumn, const QString& nameColumn,
                         const db::Params& params = {}, const QString& extraColumn = {})
{
    QList<PickEntry> out;
    for (const QSqlRecord& r : c.rows(query, params))
        out.append({db::integer(r, keyColumn), db::text(r, nameColumn),
                    extraColumn.isEmpty() ? QString() : db::text(r, extraColumn)});
    return out;
}

// The lists the engine reads "order by Durum" come in code-point order; they are
// small, so they are put in Turkish order here.
QList<PickEntry> byName(QList<PickEntry> list)
{
    db::sortByName(list, [](const PickEntry& e) -> const QString& { return e.name; });
    return list;
}

}  // namespace

bool isDateField(const QString& column)
{
    return isDateColumn(column);
}

PersonForm::PersonForm(Context& ctx, db::Connection& c, FormView& view) : ctx_(ctx), c_(c), view_(view) {}

QList<PickEntry> PersonForm::regions()
{
    return byName(entries(c_, QStringLiteral("select * from C_UYELIKTURU order by durum"), QStringLiteral("Durum_Key"),
                          QStringLiteral("Durum")));
}

QList<PickEntry> PersonForm::clubs()
{
    // E1 travels along as the entry's extra text, which pick() hands on to clubPicked.
    return byName(entries(c_, QStringLiteral("select Durum_Key,Durum,E1 from C_UYELIKSURESI order by Durum"),
                          QStringLiteral("Durum_Key"), QStringLiteral("Durum"), {}, QStringLiteral("E1")));
}

QList<PickEntry> PersonForm::kinds(const QString& tip2)
{
    return entries(c_,
                   QStringLiteral("select Durum_Key, Durum from C_UYEKULLANICI where tip2 = ? and Durum_Key <> 1 "
                                  "order by Durum_Key"),
                   QStringLiteral("Durum_Key"), QStringLiteral("Durum"), {tip2});
}

QList<PickEntry> PersonForm::branches()
{
    return byName(entries(c_, QStringLiteral("select * from C_BRANS order by Durum"), QStringLiteral("Durum_Key"),
                          QStringLiteral("Durum")));
}

QList<PickEntry> PersonForm::belts()
{
    return entries(c_, QStringLiteral("select * from KUSAK order by Kusak_Key"), QStringLiteral("Kusak_Key"),
                   QStringLiteral("Kusak_Adi"));
}

QList<PickEntry> PersonForm::styles()
{
    return entries(c_, QStringLiteral("select * from STIL order by Stil_Key"), QStringLiteral("Stil_Key"),
                   QStringLiteral("Stil"));
}

bool PersonForm::hasStyles()
{
    return c_.count(QStringLiteral("select count(*) from STIL")) > 0;
}

QStringList PersonForm::competeCounts()
{
    // The position in this list is the stored number: entry 0 is "YARIŞMAYACAK" and entries 1 to 3
    // are the counts. readPerson() accepts 0 to 3 to match, so an entry added here needs that
    // limit raised too.
    return {QStringLiteral("YARIŞMAYACAK"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
}

QStringList PersonForm::sexes()
{
    return {QStringLiteral("BAYAN"), QStringLiteral("ERKEK")};
}

QStringList PersonForm::maritalStatuses()
{
    return {QStringLiteral("BEKAR"), QStringLiteral("EVLİ")};
}

// A reload would throw away unsaved edits, so the activation after a report, or the one that
// follows an import, must not reach load(). Each flag is cleared as it is used and holds back a
// single activation.
void PersonForm::activated()
{
    if (s_.reportShown) {
        s_.reportShown = false;
        return;
    }
    if (importRunning_ && !s_.importMode) {
        importRunning_ = false;
        return;
    }
    load();
}

bool PersonForm::importCommandShown() const
{
    return ctx_.installSettings.flag(QStringLiteral("role/federationOffice"));
}

// Gives every text column and M1 to M9 an entry, so nothing of an earlier person shows through
// where the next row has no value. Dates get the empty mask, not an empty text.
void PersonForm::emptyFields()
{
    s_.fields.clear();
    for (const QString& col : personTextColumns())
        s_.set(col, QString());
    for (int i = 1; i <= 9; ++i)
        s_.set(QStringLiteral("M%1").arg(i), dates::kEmptyMask);
    s_.competeCount = 0;
    s_.notActive = false;
    s_.individual = false;
}

void PersonForm::readPerson()
{
    const auto row = c_.first(QStringLiteral("select * from C_MUSTERI where Musteri_key = ?"), {s_.personKey});
    // Runs before the test for a missing row, so a key without a row gives a form of empty entries
    // rather than one without entries.
    emptyFields();
    if (!row)
        return;
    s_.openedStamp = rowStamp(*row);
    static const QStringList clubOnly = {QStringLiteral("DosyaNo"), QStringLiteral("E77"),    QStringLiteral("E78"),
                                         QStringLiteral("E79"),     QStringLiteral("E80"),    QStringLiteral("E81"),
                                         QStringLiteral("Stil"),    QStringLiteral("Stiller")};
    for (const QString& col : personTextColumns()) {
        // In region mode these columns keep the empty text set by emptyFields().
        if (ctx_.edition.regionMode && clubOnly.contains(col))
            continue;
        s_.set(col, db::text(*row, col));
    }
    if (ctx_.edition.clubMode()) {
        // The list's marks are no titles: "o" (not marked) shows as no title
        // and goes at the next save, "ş" (marked) is kept out of sight.
        const QString mark = s_.field(QStringLiteral("Klup_Yetkilisi"));
        if (db::isListMark(mark)) {
            s_.heldMark = mark == db::kListMarked ? mark : QString();
            s_.set(QStringLiteral("Klup_Yetkilisi"), QString());
        }
    }
    for (int i = 1; i <= 9; ++i) {
        const QString col = QStringLiteral("M%1").arg(i);
        const QString d = db::date(*row, col);
        s_.set(col, d.isEmpty() ? dates::kEmptyMask : d);
    }
    const qint64 count = db::integer(*row, QStringLiteral("Kullanici"));
    // A number outside 0 to 3 becomes 0, since it is used as a position in competeCounts(): a
    // stored 5 shows as "YARIŞMAYACAK".
    s_.competeCount = count >= 0 && count <= 3 ? int(count) : 0;
    // An empty Tip counts as not active, the same as 0. For Ferdi below the text does not matter;
    // being filled is enough.
    s_.notActive = db::isEmpty(*row, QStringLiteral("Tip")) || db::integer(*row, QStringLiteral("Tip")) == 0;
    s_.individual = !db::isEmpty(*row, QStringLiteral("Ferdi"));
}

// Overwrites what the row held with the region's own values: the first athlete kind by key, the
// first branch by name and the club's identity. It writes to the state directly and runs before
// loadRows() clears the changed flag, so these values do not count as an edit.
void PersonForm::regionLayout()
{
    const auto kind = kinds(QStringLiteral("S"));
    if (!kind.isEmpty())
        s_.set(QStringLiteral("E50"), kind.first().name);
    const auto branch = branches();
    if (!branch.isEmpty())
        s_.set(QStringLiteral("E53"), branch.first().name);
    // The club identity record, by key: a club whose name sorts before the
    // federation link row's must not hand the link row to every person.
    if (const auto found = db::clubIdentity(c_, QStringLiteral("Durum, E1"))) {
        const QSqlRecord& club = *found;
        s_.set(QStringLiteral("Vergi_Dairesi"), db::text(club, QStringLiteral("E1")));
        s_.set(QStringLiteral("E58"), db::text(club, QStringLiteral("E1")));
        s_.set(QStringLiteral("E16"), db::text(club, QStringLiteral("Durum")));
        // An existing person keeps the stored E49; the club's name is filled in for a new one
        // only.
        if (s_.personKey == 0)
            s_.set(QStringLiteral("E49"), db::text(club, QStringLiteral("Durum")));
    }
    // Locked for 028 when the person has a key and the old belt does not end in DAN: "BEYAZ" locks
    // the field, while a DAN grade or a new person leaves it open.
    oldBeltEnabled_ = !(ctx_.edition.is("028") && s_.personKey != 0 && !endsInDan(s_.field(QStringLiteral("E75"))));
}

void PersonForm::load()
{
    try {
        loadRows();
    } catch (const db::DbError& e) {
        // Left set, the flag would make markChanged() ignore later input and edit() stop before
        // its follow-up steps.
        s_.loading = false;
        ctx_.prompts.error(QStringLiteral("Kişi bilgileri okunamadı ...!\r") + e.text());
    }
}

void PersonForm::loadRows()
{
    // These two values survive the reset below; unsaved edits and picked keys go with the old
    // state.
    const qint64 key = s_.personKey;
    const bool importMode = s_.importMode;
    s_ = FormState{};
    s_.personKey = key;
    s_.importMode = importMode;
    photoShown_ = false;
    oldBeltEnabled_ = true;
    offeredBranches_.clear();
    // From here until the rows are read markChanged() does nothing, so the reaction called below
    // cannot turn a freshly opened person into an edited one.
    s_.loading = true;

    if (key != 0) {
        if (!importMode)
            view_.focusField(QStringLiteral("Adi"));
        readPerson();
        view_.showTab(kPersonalTab);
        offeredBranches_ = reactions::birthDateLeft(ctx_, c_, s_, view_);
        for (const char* t : {"F_KUSAK", "F_ANT", "F_HAKEM", "F_SEM", "F_DER", "F_GOR", "F_LNC"})
            view_.reloadGrid(QLatin1String(t));
        // Nobody looks at the photo box while the import drives the form,
        // and the import keeps the photos' folder itself.
        photoShown_ = !importMode && files::exists(photoFile());
    } else {
        emptyFields();
        const QString today = dates::format(ctx_.clock.today());
        s_.set(QStringLiteral("M1"), today);
        s_.set(QStringLiteral("M2"), today);
        if (!importMode)
            view_.focusField(QStringLiteral("Adi"));
        view_.showTab(kPersonalTab);
        for (const char* t : {"F_KUSAK", "F_ANT", "F_HAKEM", "F_SEM", "F_DER", "F_GOR", "F_LNC"})
            view_.reloadGrid(QLatin1String(t));
    }
    // Built again from the two name fields, so the form's Ad_Soyad follows them even where the
    // stored text differs.
    fullName();

    if (ctx_.edition.clubMode() && ctx_.edition.is("028")) {
        const auto counters = c_.first(QStringLiteral("select SayiAnt, SayiHak, SayiKus from C_SAYI"));
        if (counters) {
            view_.setCaptionHint(QStringLiteral("Antrenör"), db::text(*counters, QStringLiteral("SayiAnt")));
            view_.setCaptionHint(QStringLiteral("Hakem"), db::text(*counters, QStringLiteral("SayiHak")));
            view_.setCaptionHint(QStringLiteral("Kuşak"), db::text(*counters, QStringLiteral("SayiKus")));
        }
    }
    s_.loading = false;
    if (ctx_.edition.regionMode)
        regionLayout();
    s_.loaded = true;
    // Cleared after the last step that fills fields, so that nothing the load itself set makes
    // mayClose() ask.
    s_.changed = false;
    s_.styleChanged = false;
    view_.fieldsChanged();
}

void PersonForm::fullName()
{
    const QString surname = s_.field(QStringLiteral("Soyadi"));
    s_.set(QStringLiteral("Ad_Soyad"),
           s_.field(QStringLiteral("Adi")) + (surname.isEmpty() ? QString() : u' ' + surname));
}

void PersonForm::markChanged()
{
    if (s_.loaded && !s_.loading)
        s_.changed = true;
}

void PersonForm::edit(const QString& column, const QString& text)
{
    // Setting the same text again is no edit; without this test a view that writes its own text
    // back would mark the form as changed.
    if (s_.field(column) == text)
        return;
    s_.set(column, text);
    markChanged();
    // While loading, the text is stored but the follow-up steps are skipped; loadRows() builds the
    // full name itself and resets the style flag.
    if (s_.loading)
        return;
    if (column == QStringLiteral("Adi") || column == QStringLiteral("Soyadi"))
        fullName();
    if (column == QStringLiteral("Stil"))
        s_.styleChanged = true;
    // Under 052 the belt place is the partner's registry number: the partner's
    // branches are offered as soon as it changes.
    if (column == QStringLiteral("E58") && ctx_.edition.is("052")) {
        offeredBranches_ = reactions::birthDateLeft(ctx_, c_, s_, view_);
        view_.fieldsChanged();
    }
}

void PersonForm::setCompeteCount(int index)
{
    if (index == s_.competeCount)
        return;
    s_.competeCount = index;
    markChanged();
}

void PersonForm::setNotActive(bool on)
{
    if (on == s_.notActive)
        return;
    s_.notActive = on;
    markChanged();
}

void PersonForm::setIndividual(bool on)
{
    if (on == s_.individual)
        return;
    s_.individual = on;
    markChanged();
}

// False means the pick was refused before the field took the new entry. A belt flow cancelled
// inside its reaction still returns true, so a caller must read the field to know which value was
// kept.
bool PersonForm::pick(const QString& column, const PickEntry& entry, bool licenceTabShown)
{
    const bool e052 = ctx_.edition.is("052");
    // Stores the entry before a reaction runs, so the reaction finds the new grade in the state.
    // During an import the focus is left alone.
    auto put = [&](const QString& col, const QString& name) {
        s_.set(col, name);
        markChanged();
        view_.fieldsChanged();
        if (!s_.importMode)
            view_.focusField(col);
    };

    // Outside 052 picking the grade already shown is no change: it must not
    // start the flow again and store a second detail row. Under 052 the field
    // is emptied first, so that picking the same entry starts the flow again.
    const bool grade =
        column == QStringLiteral("E25") || column == QStringLiteral("E52") || column == QStringLiteral("E51");
    if (grade && !e052 && s_.field(column) == entry.name) {
        if (!s_.importMode)
            view_.focusField(column);
        return true;
    }

    if (column == QStringLiteral("E25")) {
        // Taken before 052 empties the field below, so that the belt to go back to is not lost.
        s_.previousBelt = s_.field(column);
        const qint64 previousKey = s_.pickedBeltKey;
        const QString partner = s_.field(QStringLiteral("E58"));
        if (e052)
            s_.set(column, QString());
        s_.pickedBeltKey = entry.key;
        put(column, entry.name);
        reactions::beltChanged(ctx_, c_, s_, view_);
        // A refused or cancelled flow put the previous belt back: its key goes
        // back with it, so that no later row is written with the refused belt.
        if (s_.field(column) != entry.name)
            s_.pickedBeltKey = previousKey;
        // Under 052 the belt place is the partner: a new partner offers its branches.
        if (e052 && s_.field(QStringLiteral("E58")) != partner)
            offeredBranches_ = reactions::birthDateLeft(ctx_, c_, s_, view_);
    } else if (column == QStringLiteral("E52")) {
        if (e052)
            s_.set(column, QString());
        s_.pickedCoachKey = entry.key;
        put(column, entry.name);
        reactions::coachGradeChanged(ctx_, c_, s_, view_);
    } else if (column == QStringLiteral("E51")) {
        if (e052)
            s_.set(column, QString());
        s_.pickedRefereeKey = entry.key;
        put(column, entry.name);
        reactions::refereeGradeChanged(ctx_, c_, s_, view_);
    } else if (column == QStringLiteral("E50")) {
        put(column, entry.name);
        // A branch already chosen is kept; an empty one gets the first branch by name.
        if (s_.field(QStringLiteral("E53")).isEmpty()) {
            const auto branch = branches();
            if (!branch.isEmpty())
                s_.set(QStringLiteral("E53"), branch.first().name);
        }
    } else if (column == QStringLiteral("E53") || column == QStringLiteral("E54") || column == QStringLiteral("E55")) {
        // Checked before put(), so a refused pick leaves the branch as it was. When it passes
        // under 052 the birth date may have been rewritten too, and put() has the view show both.
        if (!birthDateGuard(ctx_, s_)) {
            view_.fieldsChanged();
            return false;
        }
        put(column, entry.name);
    } else if (column == QStringLiteral("E75")) {
        // For 028 an old belt may be a DAN grade or exactly "BEYAZ". With "SARI" the warning comes
        // up and the field is emptied, not set back to its former value, which counts as a change.
        if (ctx_.edition.is("028") && !endsInDan(entry.name) && entry.name != QStringLiteral("BEYAZ")) {
            ctx_.prompts.warning(QStringLiteral(
                "Yeni sporcu kaydında Eski Kuşağın BEYAZ seçilmesi gerekmektedir.\rKuşak imtihan sonuçları "
                "gönderecekseniz Denklik veya Nakil Sporcuların kuşağını BEYAZ-SARI olarak girip gerçek kuşağını "
                "Kuşak İmtihanı ekranında \"Açıklama\" alanında veya dosya ekleyerek bildiriniz.\rFederasyon kaydı "
                "yapıldıktan sonra programınıza gelecek otomatik güncelleme ile sporcuların kuşakları sisteminizde "
                "düzelecektir."));
            s_.set(column, QString());
            markChanged();
            view_.fieldsChanged();
            return false;
        }
        put(column, entry.name);
    } else if (column == QStringLiteral("E16")) {
        // Without a region the pick is refused before anything changes.
        if (s_.field(QStringLiteral("Vergi_Dairesi")).isEmpty()) {
            reactions::clubPicked(ctx_, c_, s_, view_, entry.key, entry.name, entry.extra, licenceTabShown);
            return false;
        }
        put(column, entry.name);
        reactions::clubPicked(ctx_, c_, s_, view_, entry.key, entry.name, entry.extra, licenceTabShown);
    } else if (column == QStringLiteral("Stil")) {
        put(column, entry.name);
        s_.styleChanged = true;
    } else {
        put(column, entry.name);
    }
    view_.fieldsChanged();
    return true;
}

// Clicking a caption empties the fields that belong to it: "Antrenör" clears E52 and E56 and sets
// M5 to the empty mask. Just the form's state changes here; no detail row is deleted. "Sporcu" and
// "Branş/Kategori" react in club mode only, and false tells the caller that the caption has
// nothing to clear.
bool PersonForm::captionClicked(const QString& caption)
{
    QStringList cols;
    const bool club = ctx_.edition.clubMode();
    if (caption == QStringLiteral("Sporcu") && club)
        cols = {QStringLiteral("E50")};
    else if (caption == QStringLiteral("Branş/Kategori") && club)
        cols = {QStringLiteral("E53")};
    else if (caption == QStringLiteral("Unvan"))
        cols = {QStringLiteral("E43")};
    else if (caption == QStringLiteral("Diğer Branş 1"))
        cols = {QStringLiteral("E54")};
    else if (caption == QStringLiteral("Diğer Branş 2"))
        cols = {QStringLiteral("E55")};
    else if (caption == QStringLiteral("Cinsiyet"))
        cols = {QStringLiteral("E15")};
    else if (caption == QStringLiteral("Kilo"))
        cols = {QStringLiteral("E38")};
    else if (caption == QStringLiteral("Med.Hali"))
        cols = {QStringLiteral("E18")};
    else if (caption == QStringLiteral("Antrenör"))
        cols = {QStringLiteral("E52"), QStringLiteral("E56"), QStringLiteral("M5")};
    else if (caption == QStringLiteral("Hakem"))
        cols = {QStringLiteral("E51"), QStringLiteral("E57"), QStringLiteral("M6")};
    else if (caption == QStringLiteral("Kuşak"))
        cols = {QStringLiteral("E25"), QStringLiteral("E58"), QStringLiteral("Stil"), QStringLiteral("M7")};
    if (cols.isEmpty())
        return false;
    for (const QString& col : cols)
        s_.set(col, isDateField(col) ? dates::kEmptyMask : QString());
    // The fields are set without edit(), so the style flag has to be raised here.
    if (cols.contains(QStringLiteral("Stil")))
        s_.styleChanged = true;
    markChanged();
    view_.fieldsChanged();
    return true;
}

QStringList PersonForm::birthDateLeft()
{
    offeredBranches_ = reactions::birthDateLeft(ctx_, c_, s_, view_);
    view_.fieldsChanged();
    return offeredBranches_;
}

bool PersonForm::save()
{
    const bool ok = checkAndSave(ctx_, c_, s_, view_);
    // The belt rule from the end of regionLayout() again, applied here because the form is not
    // loaded anew after a save.
    if (ok && ctx_.edition.regionMode && ctx_.edition.is("028") && !endsInDan(s_.field(QStringLiteral("E75"))))
        oldBeltEnabled_ = false;
    view_.fieldsChanged();
    return ok;
}

bool PersonForm::mayClose()
{
    if (!s_.changed)
        return true;
    // Enter on the question keeps the changes: "Evet" throws them away.
    Question q{QStringLiteral("DEĞİŞİKLİKLERİ KAYDETMEDİNİZ. ÇIKMAK İSTEDİĞİNİZDEN EMİNMİSİNİZ ...?")};
    q.noByDefault = true;
    return ctx_.prompts.confirm(q);
}

// The name comes from the key: R15.jpg for person 15. With key 0 it would be R0.jpg, so the
// callers here deal with an unsaved person first.
QString PersonForm::photoFile() const
{
    return ctx_.host(joinLogical(ctx_.dataFolder(), QStringLiteral("R%1.jpg").arg(s_.personKey)));
}

bool PersonForm::addPhoto()
{
    if (s_.personKey == 0) {
        ctx_.prompts.plain(QStringLiteral("Fotoğraf Eklemek için Önce Bilgileri Kaydetmeniz Gerekmektedir ...!"));
        return false;
    }
    FileRequest request;
    request.title = QStringLiteral("Lütfen Fotoğraf Seçiniz.");
    request.filter = QStringLiteral("Fotoğraf (*.jpg, 100x120 pixel)|*.jpg");
    request.defaultSuffix = QStringLiteral("jpg");
    const QString chosen = ctx_.prompts.openFileName(request);
    if (chosen.isEmpty())
        return false;
    // The limit is in bytes and the bound itself is refused: 99999 passes, 100000 does not.
    if (files::size(chosen) >= 100000) {
        ctx_.prompts.plain(QStringLiteral("Fotoğraf boyutu 100 KB'dan büyük olmamalıdır...!"));
        return false;
    }
    const QString target = photoFile();
    if (target.isEmpty() || !files::copyOver(chosen, target)) {
        ctx_.prompts.error(QStringLiteral("Fotoğraf kopyalanamadı ...!"));
        return false;
    }
    // Set by hand rather than through load(), which would drop unsaved edits.
    photoShown_ = true;
    return true;
}

bool PersonForm::deletePhoto()
{
    if (s_.personKey == 0)
        return false;
    Question q{QStringLiteral("Fotoğraf Silinecektir. Eminmisiniz ...?")};
    q.noByDefault = true;  // a deletion is never one Enter away
    if (!ctx_.prompts.confirm(q))
        return false;
    files::remove(photoFile());
    photoShown_ = false;
    return true;
}

void PersonForm::report()
{
    if (s_.personKey == 0) {
        ctx_.prompts.plain(QStringLiteral("Yazıcı Dökümü Alabilmek için Bilgileri Kaydetmeniz Gerekmektedir ...!"));
        return;
    }
    const std::optional<QString> typed = ctx_.prompts.titleEntry(TitleDialog::Registry);
    if (!typed)
        return;  // "İptal": nothing is printed
    QString title = *typed;
    // An empty title is not a cancel: it asks for the default, the sport's name with an ending
    // that depends on the mode.
    if (title.isEmpty())
        title = ctx_.edition.sportName + (ctx_.edition.regionMode ? QStringLiteral(" SPORCU SİCİL BİLGİLERİ")
                                                                  : QStringLiteral(" SİCİL BİLGİLERİ"));
    const QString date = dates::format(ctx_.clock.today());
    // Raised before the callback, so that the activation coming back from the report finds it and
    // activated() keeps the form as it is.
    s_.reportShown = true;
    if (onRegistryReport)
        onRegistryReport(s_.personKey, title, date);
}

void PersonForm::history()
{
    if (s_.personKey == 0) {
        ctx_.prompts.plain(
            QStringLiteral("Değişiklik Geçmişini Görebilmek için Bilgileri Kaydetmeniz Gerekmektedir ...!"));
        return;
    }
    // The callback is told whether there are unsaved edits and answers whether the person must be
    // read again. On true the reload replaces those edits with the stored row.
    if (onHistory && onHistory(s_.personKey, s_.field(QStringLiteral("Ad_Soyad")), s_.changed))
        load();
}

QString PersonForm::captionOf(const QString& defaultCaption) const
{
    // Two captions change, and only when 038, club mode and a club title in E43 come together. The
    // test uses the default caption, so callers pass that one and not the text on screen.
    if (ctx_.edition.is("038") && ctx_.edition.clubMode() && isClubTitle(s_.field(QStringLiteral("E43")))) {
        if (defaultCaption == QStringLiteral("Mesleği"))
            return QStringLiteral("Tescil Tarihi");
        if (defaultCaption == QStringLiteral("Sağlık Bilgileri"))
            return QStringLiteral("Branş Ekleme");
    }
    return defaultCaption;
}

// One column or flag decides for each caption: "Kuşak" looks at E25 alone, though a click on it
// clears four fields. A caption not listed here is not marked.
bool PersonForm::captionMarked(const QString& caption) const
{
    const bool club = ctx_.edition.clubMode();
    auto filled = [&](const char* col) { return !s_.field(QLatin1String(col)).isEmpty(); };
    if (caption == QStringLiteral("Unvan"))
        return filled("E43");
    if (caption == QStringLiteral("Diğer Branş 1"))
        return filled("E54");
    if (caption == QStringLiteral("Diğer Branş 2"))
        return filled("E55");
    if (caption == QStringLiteral("Sporcu"))
        return club && filled("E50");
    if (caption == QStringLiteral("Branş/Kategori"))
        return club && filled("E53");
    if (caption == QStringLiteral("Kuşak"))
        return club && filled("E25");
    if (caption == QStringLiteral("Faal Değil"))
        return s_.notActive;
    if (caption == QStringLiteral("Ferdi Sporcu"))
        return s_.individual;
    return false;
}

QString PersonForm::photoLabel() const
{
    // Shows the same number that photoFile() puts into the file name.
    return QStringLiteral("Resim No : %1").arg(s_.personKey);
}

}  // namespace zep::person
