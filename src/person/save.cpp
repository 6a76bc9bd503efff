/*
 * Checks a person form and writes it to the club database, together with its detail rows and
 * change history. checkAndSave runs the checks and passes on to savePerson, which opens the
 * transaction and lets a Saver do the writing; writePerson runs the same Saver inside a
 * transaction its caller holds. The Saver collects column values in one row map, where a later
 * step may replace an earlier value, and writes the person's row once, before the pending or
 * imported detail rows. The form state is changed in place along the way, so savePerson keeps a
 * copy and restores it when the database refuses. Screen updates and error boxes wait until the
 * transaction has ended, and only then does the companion file follow.
 */
#include "person/save.h"

#include "person/licencerow.h"

#include "core/context.h"
#include "core/dates.h"
#include "core/numbers.h"
#include "data/clubs.h"
#include "data/db.h"
#include "data/keys.h"
#include "data/rows.h"
#include "person/changedsince.h"
#include "person/checks.h"
#include "person/companion.h"
#include "person/history.h"
#include "person/licence_season.h"

#include <functional>

namespace zep::person {

namespace {

QString L(const char* s)
{
    return QString::fromLatin1(s);
}

// An empty field is stored as empty text, not as NULL, so that the tests on
// "<> ''" treat it as the forms do.
QString nonNull(const QString& text)
{
    // A default-constructed QString is null and would be bound as NULL; the text made from "" is
    // empty but not null.
    return text.isNull() ? QString::fromLatin1("") : text;
}

// One save; the database work runs inside the caller's transaction and
// leaves what must wait for the commit (screen updates) in `after`.
class Saver {
public:
    Saver(Context& ctx, db::Connection& c, FormState& s) : ctx(ctx), c(c), s(s) {}

    // Needs an open transaction, and is meant for one call per Saver, since the row, the changes
    // and the deferred steps all pile up in members.
    void write();
    // The steps run after write() has returned, so they must capture what they need by value.
    // savePerson runs them after its commit; writePerson does not run them.
    QList<std::function<void(FormView&)>> after;
    // Handed to the history record. savePerson leaves it at its default, writePerson sets it from
    // its caller.
    ChangeSource source;
    QList<FieldChange> changes;  // what the save changed, as its history records it
    // Error boxes of the save's steps, shown once its transaction has ended.
    QStringList notices;

private:
    Context& ctx;
    db::Connection& c;
    FormState& s;
    // Column values for C_MUSTERI. Inserting a column again replaces its value, which the later
    // steps rely on: E51, for one, is copied in step 3 and may be replaced by a summary in step 6.
    QVariantMap row;
    // Fixed at the start of write(), because a new person's key stops being 0 right after that.
    bool isNew = false;

    bool region() const { return ctx.edition.regionMode; }
    QString f(const char* column) const { return nonNull(s.field(L(column))); }
    // Takes the fields as they stand at the moment of the call. A field set on the form afterwards
    // reaches the row only when it is copied again.
    void copy(std::initializer_list<const char*> columns)
    {
        for (const char* col : columns)
            row.insert(L(col), f(col));
    }

    void styleOfExistingBelt();
    QPair<QString, QString> gradeSummary(const QString& table, const QString& keyColumn);
    QString beltSummary();
    qint64 keyByName(const QString& query, const QString& name);
    void pendingDetailRows();
    void importRows();
    void certificateCounter(db::Counter counter, const PendingCertificate& p, const QString& caption);
};

// For a saved person whose style was changed, carries the new style to the belt row the form is
// showing. The form holds no key for that row, so it is found by belt name, place and date
// together.
void Saver::styleOfExistingBelt()
{
    if (isNew || !s.styleChanged || f("E25").isEmpty())
        return;
    const db::Rows belts =
        c.rows(QStringLiteral("select F_KUSAK.Kus_Key, F_KUSAK.Tarih, F_KUSAK.Yer, KUSAK.Kusak_Adi "
                              "from F_KUSAK left join KUSAK on KUSAK.Kusak_Key = F_KUSAK.Kusak_Key "
                              "where F_KUSAK.Musteri_Key = ? order by F_KUSAK.Tarih, F_KUSAK.Kus_Key"),
               {s.personKey});
    // An empty date mask becomes empty text here, and a filled date gets its normal form, so that
    // the comparison with the stored date does not hang on how it was typed.
    const QString date = dates::isEmpty(f("M7")) ? QString() : dates::normalize(f("M7"));
    for (const QSqlRecord& b : belts) {
        if (db::text(b, QStringLiteral("Kusak_Adi")) == f("E25") && db::text(b, QStringLiteral("Yer")) == f("E58") &&
            db::date(b, QStringLiteral("Tarih")) == date) {
            c.exec(QStringLiteral("update F_KUSAK set Stil = ? where Kus_Key = ?"),
                   {f("Stil"), db::integer(b, QStringLiteral("Kus_Key"))});
            // The grid is reloaded only after the commit, when the new style can no longer be
            // rolled back.
            after.append([](FormView& v) { v.reloadGrid(QStringLiteral("F_KUSAK")); });
            // Only the first match in date and key order is changed, even when a second row has
            // the same belt, place and date.
            break;
        }
    }
    // Cleared whether or not a row matched. If the save fails later, savePerson's copy of the form
    // brings the mark back.
    s.styleChanged = false;
}

// Sport code "052": the highest grade of each grade group (Tip1), and the
// certificate numbers of those grades.
QPair<QString, QString> Saver::gradeSummary(const QString& table, const QString& keyColumn)
{
    // The sort does the choosing: within a Tip1 group the highest Durum_Key comes first, so the
    // first row of each group is the one wanted. The table and key column are put into the text
    // because names cannot be bound as parameters; both come from fixed strings in write().
    const db::Rows rows = c.rows(
        QStringLiteral("SELECT %1.%2, %1.Musteri_Key, %1.Durum_Key, %1.Tarih, %1.KarNo, %1.Yer, C_UYEKULLANICI.Tip1, "
                       "C_UYEKULLANICI.Durum FROM C_UYEKULLANICI INNER JOIN %1 ON C_UYEKULLANICI.Durum_Key = "
                       "%1.Durum_Key where Musteri_Key = ? order by Tip1, %1.Durum_Key desc")
            .arg(table, keyColumn),
        {s.personKey});
    QStringList grades, numbers;
    QString previous;
    for (const QSqlRecord& r : rows) {
        const QString group = db::text(r, QStringLiteral("Tip1"));
        if (group != previous) {
            const QString name = db::text(r, QStringLiteral("Durum"));
            grades.append(name);
            const QString number = db::text(r, QStringLiteral("KarNo"));
            // A grade without a number still counts in the first list but is left out of the
            // second. With grades X (number 12) and Y (no number) in two groups, the results are
            // "X,Y" and "X(12)".
            if (!number.isEmpty())
                numbers.append(name + u'(' + number + u')');
        }
        previous = group;
    }
    return {grades.join(u','), numbers.join(u',')};
}

// Lists the highest belt of each style as "belt(style)", joined by commas; region mode has no such
// summary. It has to run after styleOfExistingBelt(), so that a style corrected in this save is
// already in the rows it reads.
QString Saver::beltSummary()
{
    if (region())
        return {};
    // A new person has no belt rows yet, as they are inserted after the person's row, so the
    // summary comes from the form's own belt and style and needs both.
    if (isNew) {
        if (!f("Stil").isEmpty() && !f("E25").isEmpty())
            return f("E25") + u'(' + f("Stil") + u')';
        return {};
    }
    // Sorted by style and then by belt key downwards, so the first row of a style is its highest
    // belt. Keys 3 and 5 in style A and key 2 in style B give the belt of key 5 with A, then the
    // belt of key 2 with B.
    const db::Rows rows = c.rows(
        QStringLiteral("Select F_KUSAK.Musteri_Key, F_KUSAK.Kusak_Key, F_KUSAK.Stil, KUSAK.Kusak_Adi from F_KUSAK "
                       "INNER JOIN KUSAK ON KUSAK.Kusak_Key = F_KUSAK.Kusak_Key where F_KUSAK.Musteri_Key=? and "
                       "F_KUSAK.Stil <> '' order by F_KUSAK.Stil, F_KUSAK.Kusak_Key desc"),
        {s.personKey});
    QStringList items;
    QString previous;
    for (const QSqlRecord& r : rows) {
        const QString style = db::text(r, QStringLiteral("Stil"));
        if (!style.isEmpty() && style != previous)
            items.append(db::text(r, QStringLiteral("Kusak_Adi")) + u'(' + style + u')');
        previous = style;
    }
    return items.join(u',');
}

// Names need not be unique; the queries passed in sort by key, so that the lowest key is taken.
qint64 Saver::keyByName(const QString& query, const QString& name)
{
    return c.scalar(query, {name}).toLongLong();
}

// Moves the certificate counter on when the entered number is exactly the next one. With the
// counter at 41, "42" sets it to 42 and updates the caption hint, while "41", "50" or text that is
// no number leaves both alone. The counter changes inside the transaction, so a failed save takes
// it back too.
void Saver::certificateCounter(db::Counter counter, const PendingCertificate& p, const QString& caption)
{
    if (!ctx.edition.is("028"))
        return;
    const auto number = numbers::parseInteger(p.number);
    if (number && *number == db::counterValue(c, counter) + 1) {
        db::setCounter(c, counter, *number);
        const QString hint = p.number;
        after.append([caption, hint](FormView& v) { v.setCaptionHint(caption, hint); });
    }
}

// Records the belt, coach grade, referee grade and licence that were entered while the new person
// had no key to attach them to. Each part is skipped when its field is empty or, for the licence,
// when its details are not complete.
void Saver::pendingDetailRows()
{
    // The %1 is filled per use, with A for coach grades and H for referee grades; the question
    // mark stays for the bound name.
    const QString kinds = QStringLiteral(
        "select Durum_Key from C_UYEKULLANICI where Durum = ? and tip2 = '%1' "
        "order by Durum_Key");
    if (!region() && !f("E25").isEmpty()) {
        // Belt, coach, referee and F_GOR rows all draw their keys from this one Detail counter.
        const qint64 key = db::takeKey(c, db::Counter::Detail);
        certificateCounter(db::Counter::BeltCertificate, s.beltCertificate, QStringLiteral("Kuşak"));
        // A key remembered from the pick list names the exact belt. When it is 0, the name in the
        // field is all there is to go by.
        const qint64 belt = s.pickedBeltKey
                                ? s.pickedBeltKey
                                : keyByName(QStringLiteral("select Kusak_Key from KUSAK where Kusak_Adi = ? "
                                                           "order by Kusak_Key"),
                                            f("E25"));
        db::insertRow(c, QStringLiteral("F_KUSAK"),
                      {{QStringLiteral("Kus_Key"), key},
                       {QStringLiteral("Musteri_Key"), s.personKey},
                       {QStringLiteral("Kusak_Key"), belt},
                       {QStringLiteral("Tarih"), db::dateValue(f("M7"))},
                       {QStringLiteral("Yer"), f("E58")},
                       {QStringLiteral("Stil"), f("Stil")},
                       {QStringLiteral("KarNo"), nonNull(s.beltCertificate.number)},
                       {QStringLiteral("Dip_No_Tar"), nonNull(s.beltCertificate.diploma)}});
    }
    if (!f("E52").isEmpty()) {
        const qint64 key = db::takeKey(c, db::Counter::Detail);
        certificateCounter(db::Counter::CoachCertificate, s.coachCertificate, QStringLiteral("Antrenör"));
        // E52 still holds a single grade name here, even under "052": the joined summary replaces
        // it only for a person saved before, and this method runs only for new ones.
        const qint64 grade = s.pickedCoachKey ? s.pickedCoachKey : keyByName(kinds.arg(u'A'), f("E52"));
        db::insertRow(c, QStringLiteral("F_ANT"),
                      {{QStringLiteral("Ant_Key"), key},
                       {QStringLiteral("Musteri_Key"), s.personKey},
                       {QStringLiteral("Durum_Key"), grade},
                       {QStringLiteral("Tarih"), db::dateValue(f("M5"))},
                       {QStringLiteral("Yer"), f("E56")},
                       {QStringLiteral("KarNo"), nonNull(s.coachCertificate.number)},
                       {QStringLiteral("Dip_No_Tar"), nonNull(s.coachCertificate.diploma)}});
    }
    if (!f("E51").isEmpty()) {
        const qint64 key = db::takeKey(c, db::Counter::Detail);
        certificateCounter(db::Counter::RefereeCertificate, s.refereeCertificate, QStringLiteral("Hakem"));
        const qint64 grade = s.pickedRefereeKey ? s.pickedRefereeKey : keyByName(kinds.arg(u'H'), f("E51"));
        db::insertRow(c, QStringLiteral("F_HAKEM"),
                      {{QStringLiteral("Hak_Key"), key},
                       {QStringLiteral("Musteri_Key"), s.personKey},
                       {QStringLiteral("Durum_Key"), grade},
                       {QStringLiteral("Tarih"), db::dateValue(f("M6"))},
                       {QStringLiteral("Yer"), f("E57")},
                       {QStringLiteral("KarNo"), nonNull(s.refereeCertificate.number)},
                       {QStringLiteral("Dip_No_Tar"), nonNull(s.refereeCertificate.diploma)}});
    }
    if (s.licence.complete()) {
        insertLicenceRow(c, s.personKey, s.licence);
        // The person's row was inserted in step 15, so it is there to be counted and updated
        // within the same transaction.
        if (c.count(QStringLiteral("select count(*) from C_MUSTERI where Musteri_Key = ?"), {s.personKey}) == 1)
            c.exec(QStringLiteral("update C_MUSTERI set E26 = ?, E67 = ? where Musteri_Key = ?"),
                   {f("E26"), f("E67"), s.personKey});
    }
    after.append([](FormView& v) {
        for (const char* t : {"F_KUSAK", "F_ANT", "F_HAKEM", "F_SEM", "F_DER", "F_GOR", "F_LNC"})
            v.reloadGrid(QLatin1String(t));
    });
}

// In import mode this runs for new and saved persons alike. Every such save adds a belt row,
// whereas the F_GOR row is reused when the person already has one with the same Gorev.
void Saver::importRows()
{
    const qint64 key = db::takeKey(c, db::Counter::Detail);
    // A belt name that is not found does not stop the import: the row is written with a NULL belt
    // key.
    const auto belt = c.locatePrefix(QStringLiteral("select Kusak_Key, Kusak_Adi from KUSAK order by Kusak_Key"), {},
                                     QStringLiteral("Kusak_Adi"), f("E25"));
    db::insertRow(c, QStringLiteral("F_KUSAK"),
                  {{QStringLiteral("Kus_Key"), key},
                   {QStringLiteral("Musteri_Key"), s.personKey},
                   {QStringLiteral("Kusak_Key"), belt ? belt->value(QStringLiteral("Kusak_Key")) : db::null()},
                   {QStringLiteral("Tarih"), db::dateValue(f("M7"))},
                   {QStringLiteral("Yer"), f("E58")},
                   {QStringLiteral("Stil"), f("Stil")},
                   {QStringLiteral("KarNo"), nonNull(QString())}});

    const db::Rows gyms =
        c.rows(QStringLiteral("select Gor_Key, Antrenor from F_GOR where Musteri_Key = ? and Gorev = ? "
                              "order by Gor_Key"),
               {s.personKey, f("E49")});
    // The rows are sorted by key, so the last one is the newest key; it is touched only when its
    // Antrenor differs from E48. Without a matching row a new one is added.
    if (!gyms.isEmpty()) {
        const QSqlRecord& last = gyms.last();
        if (db::text(last, QStringLiteral("Antrenor")) != f("E48"))
            c.exec(QStringLiteral("update F_GOR set Antrenor = ? where Gor_Key = ?"),
                   {f("E48"), db::integer(last, QStringLiteral("Gor_Key"))});
    } else {
        const qint64 gor = db::takeKey(c, db::Counter::Detail);
        db::insertRow(c, QStringLiteral("F_GOR"),
                      {{QStringLiteral("Gor_Key"), gor},
                       {QStringLiteral("Musteri_Key"), s.personKey},
                       {QStringLiteral("Antrenor"), f("E48")},
                       {QStringLiteral("Gorev"), f("E49")}});
    }
    after.append([](FormView& v) {
        v.reloadGrid(QStringLiteral("F_KUSAK"));
        v.reloadGrid(QStringLiteral("F_GOR"));
    });
}

// Runs the numbered steps in an order that matters: the lock and stamp comparison before anything
// is written, the summaries after the belt correction, the person's row before its detail rows. A
// DbError thrown from any step is meant to abandon the whole transaction; by then the form state
// may already be altered, and undoing that is left to the caller.
void Saver::write()
{
    // 1. A new person takes its key (and in club mode its registry number)
    // here; its row is written whole by one insert in step 15, since nothing
    // in between reads it.
    isNew = s.personKey == 0;
    // Stays empty for a new person, which is how step 15 and the history comparison know there is
    // no earlier row.
    std::optional<QSqlRecord> stored;
    if (isNew) {
        s.personKey = db::takeKey(c, db::Counter::Person);
        if (!region())
            automaticRegistryNumber(ctx, c, s, &notices);
    } else {
        // Read as it stands under the save's write lock: the history compares
        // with it, and a row changed since the form read it is not written
        // over (another desk, or the exam screen, saved it meanwhile).
        stored = lockPersonRow(c, s.personKey);
        // The row may have been deleted since the form read it; an update would then have nothing
        // to change.
        if (!stored)
            throw db::DbError(QStringLiteral("Kişi kaydı bulunamadı (Musteri_Key = %1)").arg(s.personKey));
        // Without a stamp there is nothing to compare with, and the save goes on.
        if (!s.openedStamp.isEmpty() && rowStamp(*stored) != s.openedStamp)
            throw db::DbError(changedSinceOpenedText(c, s.personKey, *stored));
    }

    // 2. Dates in their normal form.
    for (int i = 1; i <= 9; ++i) {
        // The normal form is set on the form itself, so the later steps and the screen use the
        // same text. Empty masks are left as they are.
        const QString col = QStringLiteral("M%1").arg(i);
        if (!dates::isEmpty(s.field(col)))
            s.set(col, dates::normalize(s.field(col)));
    }

    // 3.
    const QString surname = f("Soyadi");
    // The space is added only with a surname, so a person with a first name alone gets no trailing
    // blank.
    s.set(QStringLiteral("Ad_Soyad"), f("Adi") + (surname.isEmpty() ? QString() : u' ' + surname));
    copy({"Ad_Soyad", "Telefonlar", "Fax", "Adres", "Semt", "Mahalle", "Vergi_Dairesi", "Vergi_Numarasi",
          "Sokak",    "Cadde",      "No1", "E10",   "E16",  "E19",     "E14",           "E17",
          "E15",      "E18",        "E21", "E22",   "E23",  "E24",     "E25",           "E26",
          "E27",      "E28",        "E29", "E30",   "E31",  "E32",     "E33",           "E34",
          "E35",      "E36",        "E37", "E38",   "E39",  "E40",     "E41",           "E42",
          "E43",      "E44",        "E47", "E48",   "E49",  "E67",     "E50",           "E51",
          "E68"});

    // 4.
    styleOfExistingBelt();

    // 5. and 6.
    copy({"E52", "E69"});
    if (ctx.edition.is("052")) {
        // The summaries are read from the detail rows, which only a saved person has. They replace
        // both the form's fields and the values copied in steps 3 and 5, hence the second copy.
        if (!isNew) {
            const auto referee = gradeSummary(QStringLiteral("F_HAKEM"), QStringLiteral("Hak_Key"));
            s.set(QStringLiteral("E51"), referee.first);
            s.set(QStringLiteral("E68"), referee.second);
            const auto coach = gradeSummary(QStringLiteral("F_ANT"), QStringLiteral("Ant_Key"));
            s.set(QStringLiteral("E52"), coach.first);
            s.set(QStringLiteral("E69"), coach.second);
            copy({"E51", "E68", "E52", "E69"});
        } else {
            // The column keeps what step 3 wrote; the next save writes the summary.
            if (!f("E51").isEmpty() && !s.refereeCertificate.number.isEmpty())
                s.set(QStringLiteral("E68"), f("E51") + u'(' + s.refereeCertificate.number + u')');
            if (!f("E52").isEmpty() && !s.coachCertificate.number.isEmpty())
                s.set(QStringLiteral("E69"), f("E52") + u'(' + s.coachCertificate.number + u')');
        }
    }

    // 7.
    s.set(QStringLiteral("Stiller"), beltSummary());

    // 8. to 11.
    copy({"E53", "E54", "E55", "E56", "E57", "E58", "Adi", "Soyadi"});
    // Set on the form before the copy below, so that the row and the screen both get it.
    if (region() && isNew)
        s.set(QStringLiteral("Klup_Yetkilisi"), QStringLiteral("o"));
    copy({"Klup_Yetkilisi"});
    // Must come after the copy above, whose empty value it replaces. The held mark goes into the
    // row only; the form's field stays empty.
    if (!region() && f("Klup_Yetkilisi").isEmpty() && !s.heldMark.isEmpty())
        row.insert(QStringLiteral("Klup_Yetkilisi"), s.heldMark);
    copy({"E59", "E60", "E61", "E62", "E63", "E74", "E64", "E65", "E66", "E70", "E71", "E72", "E73", "E75"});
    // In region mode these columns are not put into the row at all, so the save supplies no value
    // for them, and the Stiller just emptied on the form is not written.
    if (!region())
        copy({"DosyaNo", "E77", "E78", "E79", "E80", "E81", "Stil", "Stiller"});

    // 12.
    const QString today = dates::format(ctx.clock.today());
    // M1 takes the day of the save each time, whatever the field held before.
    s.set(QStringLiteral("M1"), today);
    row.insert(QStringLiteral("M1"), db::dateValue(today));
    // M2 has three cases: an emptied date is stored as NULL, a new person's date is written, and a
    // filled date of a saved person is left out of the row, so this save does not change the
    // stored one.
    if (dates::isEmpty(f("M2")))
        row.insert(QStringLiteral("M2"), db::null());
    else if (isNew)
        row.insert(QStringLiteral("M2"), db::dateValue(f("M2")));
    // Starts at 3 because M1 and M2 have their own rules above.
    for (int i = 3; i <= 9; ++i) {
        const QString col = QStringLiteral("M%1").arg(i);
        row.insert(col, db::dateValue(s.field(col)));
    }

    // 13.
    row.insert(QStringLiteral("Kullanici"), s.competeCount);
    row.insert(QStringLiteral("User"), ctx.session.userName + QStringLiteral(", ") + today);
    // The flag is stored the other way round: 1 for an active person, 0 for one marked not active.
    row.insert(QStringLiteral("Tip"), s.notActive ? 0 : 1);
    // Stored as 1 or NULL, never as 0.
    row.insert(QStringLiteral("Ferdi"), s.individual ? QVariant(1) : db::null());

    // 14. The club key follows the club name only when it names a club exactly.
    if (isNew)
        row.insert(QStringLiteral("Client_Key"), 1);
    // When no club bears the name, or the field is empty, a new person keeps the 1 set above, and
    // a saved person's Client_Key is left out of the row and so stays as stored.
    if (!f("E16").isEmpty()) {
        // Only a club row that bears the name exactly counts, never the
        // federation link row; among rows of the same name the lowest key, so
        // that in region mode the club identity record wins.
        const auto club =
            c.first(QStringLiteral("select Durum_Key from C_UYELIKSURESI where Durum = ? and Durum_Key > ? "
                                   "order by Durum_Key limit 1"),
                    {f("E16"), db::kFederationLinkKey});
        if (club)
            row.insert(QStringLiteral("Client_Key"), club->value(QStringLiteral("Durum_Key")));
    }

    // 15. The checks of numbers that must be unique ran outside the save's
    // transaction: another desk may have saved the same number since, or (on
    // a server) be saving it now. The number's lock makes such saves take
    // turns, and the check is made again under it. Only numbers the checks
    // found unique (region mode's) are looked at again, and only one this
    // save gives the person: one a person already had stays as it was.
    if (s.numbersChecked) {
        struct Unique {
            const char* column;
            const char* refusal;
        };
        static const Unique kUnique[] = {
            {"Vergi_Numarasi", "Aynı Sicil Numarası Kayıtlı Bulunmaktadır ...!"},
            {"E42", "Aynı T.C. Kimlik Numarası Kayıtlı Bulunmaktadır ...!"},
            {"E26", "Aynı Lisans Numarası Kayıtlı Bulunmaktadır ...!"},
        };
        for (const Unique& u : kUnique) {
            const QString column = QLatin1String(u.column);
            const QString value = row.value(column).toString();
            // An empty number may repeat, and a number equal to the stored one is not given by
            // this save, so neither takes a lock.
            if (value.isEmpty() || (stored && stored->value(column).toString() == value))
                continue;
            // The column is part of the lock's name, so the same digits in E42 and E26, as
            // "E42:123" and "E26:123", do not hold each other up. The lock has to come before the
            // count; otherwise two saves could both count 0 and both write.
            db::lockValue(c, column + u':' + value);
            // The column name comes from the fixed table above and is put in for each %1, while
            // the value is bound. The person's own row is left out of the count.
            if (c.count(QStringLiteral("select count(*) from C_MUSTERI where Musteri_Key <> ? and %1 <> '' and %1 = ?")
                            .arg(column),
                        {s.personKey, value}) > 0)
                throw db::DbError(QString::fromUtf8(u.refusal));
        }
    }
    if (isNew) {
        row.insert(QStringLiteral("Musteri_Key"), s.personKey);
        db::insertRow(c, QStringLiteral("C_MUSTERI"), row);
    } else {
        db::updateRow(c, QStringLiteral("C_MUSTERI"), QStringLiteral("Musteri_Key"), s.personKey, row);
    }
    // Compares the row as read under the lock with the values just written, so the history shows
    // what this save changed and not what another desk did before it.
    changes = history::differences(stored, row, ctx.edition);
    // Written in the same transaction, so a save that is rolled back leaves no history entry.
    history::record(ctx, c, s.personKey, isNew ? history::kNewPerson : history::kEdited, changes, source);

    // 16. and 17.
    if (isNew && !s.importMode)
        pendingDetailRows();
    // Not tied to isNew, unlike the pending rows: a saved person's ordinary details are recorded
    // as soon as they are entered, but an import brings its rows with the save.
    if (s.importMode)
        importRows();

    // The row as this save leaves it is what the form holds from now on: its
    // next save is no change of another's.
    if (const auto written = c.first(QStringLiteral("select * from C_MUSTERI where Musteri_Key = ?"), {s.personKey}))
        s.openedStamp = rowStamp(*written);
}

}  // namespace

// Saves in one transaction and reports the result to the user. On a DbError the form is put back
// as it was and false is returned. The screen updates, the companion and the closing message come
// only after the commit.
bool savePerson(Context& ctx, db::Connection& c, FormState& s, FormView& view)
{
    // The copy includes the key, so a new person whose save failed goes back to key 0 and is
    // treated as new on the next try.
    const FormState before = s;
    Saver saver(ctx, c, s);
    bool noted = false;
    try {
        // The transaction lives in the try block, so an exception leaves it before commit() is
        // reached and the handler below runs after it has ended.
        db::Transaction tx(c);
        saver.write();
        // Noted in the same transaction as the person's row, so that the note is there exactly
        // when the row is, even if the program stops before the companion is written.
        noted = notePendingMember(ctx, c, s.personKey, s.fields);
        tx.commit();
    } catch (const db::DbError& e) {
        s = before;
        s.saveSucceeded = false;
        view.fieldsChanged();
        ctx.prompts.error(QStringLiteral("Bilgiler kaydedilemedi ...!\r") + e.text());
        return false;
    }
    // Shown only now, so that no message box keeps the transaction and its locks open while it
    // waits for the user.
    for (const QString& notice : saver.notices)
        ctx.prompts.error(notice);
    // The fields are refreshed first, since the save may have changed dates, names and summaries;
    // the deferred grid reloads and caption hints follow.
    view.fieldsChanged();
    for (const auto& step : saver.after)
        step(view);

    // 18.
    companionFollows(ctx, c, s.personKey, s.fields, noted);

    // 20. and 21.
    if (!s.importMode) {
        // The import saves without this message and without moving the focus, so its run is not
        // stopped at each person.
        ctx.prompts.plain(QStringLiteral("Bilgiler Kaydedildi ...!"));
        view.focusField(QStringLiteral("Kapat"));
    }
    s.changed = false;
    s.saved = true;
    s.saveSucceeded = true;
    return true;
}

// For callers that save a person as part of a larger transaction. It does none of the work
// savePerson puts around the Saver: no commit, no messages, no screen steps, no pending note and
// no restoring of the form when a DbError passes through. The caller gets the list of changes
// back.
QList<FieldChange> writePerson(Context& ctx, db::Connection& c, FormState& s, const ChangeSource& source)
{
    Saver saver(ctx, c, s);
    saver.source = source;
    saver.write();
    return saver.changes;
}

// Belongs after the commit, as the file cannot be rolled back with the database. The transfer
// stands first in the condition, so it runs even when nothing was noted; the note is cleared only
// after it has returned true.
void companionFollows(Context& ctx, db::Connection& c, qint64 personKey, const QMap<QString, QString>& fields,
                      bool noted)
{
    // The companion is a file of its own; it follows once the club's rows
    // are in. A note that cannot be cleared now is replayed at the next opening.
    if (AktarmaVio(ctx, personKey, fields) && noted) {
        // The person is already saved at this point, so an error in clearing the note must not
        // turn the save into a failure.
        try {
            clearPending(c, personKey);
        } catch (const db::DbError&) {
        }
    }
}

// The checks run before any transaction is open, which is why write() repeats the uniqueness test
// under a lock. A refused check returns false with the form kept as entered and not marked as
// saved.
bool checkAndSave(Context& ctx, db::Connection& c, FormState& s, FormView& view)
{
    // Reset first, so that a success left from an earlier save is not taken for this one when the
    // checks refuse.
    s.saveSucceeded = false;
    try {
        if (!checkPerson(ctx, c, s, view))
            return false;
    } catch (const db::DbError& e) {
        ctx.prompts.error(QStringLiteral("Bilgiler kaydedilemedi ...!\r") + e.text());
        return false;
    }
    return savePerson(ctx, c, s, view);
}

// The list is built once, on the first call, and lives as long as the program, so the returned
// reference stays valid. It holds text columns only; the M dates are recognised by isDateColumn()
// instead.
const QStringList& personTextColumns()
{
    static const QStringList columns = [] {
        QStringList out;
        for (const char* col : {"Adi",
                                "Soyadi",
                                "Ad_Soyad",
                                "Klup_Yetkilisi",
                                "Vergi_Numarasi",
                                "E26",
                                "E67",
                                "E68",
                                "E77",
                                "E78",
                                "E69",
                                "E79",
                                "E80",
                                "E81",
                                "E50",
                                "E43",
                                "E52",
                                "E56",
                                "E51",
                                "E57",
                                "E25",
                                "E58",
                                "E75",
                                "Stil",
                                "Stiller",
                                "E74",
                                "E53",
                                "E54",
                                "E55",
                                "E38",
                                "E16",
                                "E49",
                                "E48",
                                "E73",
                                "DosyaNo",
                                "E42",
                                "E24",
                                "E21",
                                "E23",
                                "E22",
                                "E17",
                                "E39",
                                "E44",
                                "E18",
                                "E15",
                                "E47",
                                "E27",
                                "E28",
                                "E29",
                                "E40",
                                "E31",
                                "E30",
                                "E32",
                                "E19",
                                "E41",
                                "Vergi_Dairesi",
                                "Adres",
                                "Sokak",
                                "Mahalle",
                                "No1",
                                "Semt",
                                "Cadde",
                                "E59",
                                "E60",
                                "Telefonlar",
                                "E10",
                                "E61",
                                "E62",
                                "Fax",
                                "E63",
                                "E70",
                                "E72",
                                "E71",
                                "E33",
                                "E14",
                                "E37",
                                "E34",
                                "E35",
                                "E36",
                                "E64",
                                "E65",
                                "E66",
                                "User"})
            out.append(QLatin1String(col));
        return out;
    }();
    return columns;
}

// True for exactly M1 to M9, the columns write() treats as dates; "M0", "M10" and "m1" are not.
// The length is tested first, so that the character reads stay within the text.
bool isDateColumn(const QString& column)
{
    return column.size() == 2 && column.at(0) == u'M' && column.at(1) >= u'1' && column.at(1) <= u'9';
}

}  // namespace zep::person
