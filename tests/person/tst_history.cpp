/*
 * Checks how a person's saves turn into history entries and how the newest entry is taken back. A
 * test builds a Scene, which holds a program folder with its own database, then passes a FormState
 * through fresh, save and load, and compares what history::of returns with what the C_MUSTERI row
 * holds. Undo runs on the same connection, and its answers are queued in the fixture's prompts
 * before the call. Time comes from the fixture's clock, so a test moves that clock before a step
 * whose stamp it wants to tell apart. DeskWhileAsking wraps the prompts to slip a second
 * connection's save in between the undo's question and its answer. The last test needs no database
 * and checks only how stored values are worded.
 */
#include "data/db.h"
#include "data/reference.h"
#include "person/history.h"
#include "person/personform.h"
#include "person/save.h"
#include "personfixture.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QTest>
#include <functional>

using namespace zep;
using person::Change;
using person::FormState;
namespace history = person::history;

namespace {

// Two persons of the region saved through the form's save.
struct Scene {
    test::ProgramFolder pf;
    // A reference into what pf made, so pf has to stay declared above it: members are initialised
    // in order of declaration.
    db::Connection& c = pf.createClubDatabase();
    test::RecordingView view;

    // A new person's fields with what the form presets on every load in
    // region mode (the first athlete kind and branch), so that a later load
    // and save changes nothing by itself.
    FormState fresh(FormState s)
    {
        // Key 0 stands for a new person here, so load returns the form's presets and no stored
        // record.
        const FormState preset = load(0);
        s.set(QStringLiteral("E50"), preset.field(QStringLiteral("E50")));
        s.set(QStringLiteral("E53"), preset.field(QStringLiteral("E53")));
        return s;
    }
    qint64 save(FormState& s)
    {
        // Drops what earlier steps left in the prompts, so texts read after a save come from that
        // save or from later steps.
        pf.prompts().clear();
        // A refused save gives 0, which lets callers use the result both as a key and as a success
        // flag in QVERIFY.
        if (!person::savePerson(pf.context(), c, s, view))
            return 0;
        // Read after the save because a new person has no key until then; s is taken by reference
        // for this reason.
        return s.personKey;
    }
    // The person as the form loads it.
    FormState load(qint64 key)
    {
        // A new form for each load, so nothing typed or kept in an earlier one can reach the
        // returned state. The key has to be set before load, which reads the person it names.
        person::PersonForm form(pf.context(), c, view);
        form.setPersonKey(key);
        form.load();
        return form.state();
    }
    QVariant stored(qint64 key, const QString& column)
    {
        // Reads the row itself, past the form and the history. A column name cannot be bound as a
        // parameter, so it is put into the SQL text, while the key is bound.
        return c.scalar(QStringLiteral("select %1 from C_MUSTERI where Musteri_Key = ?").arg(column), {key});
    }
    qint64 historyRows() { return c.count(QStringLiteral("select count(*) from C_DEGISIKLIK")); }
    QString fieldsOf(const Change& ch)
    {
        QStringList out;
        // Null and empty text are kept apart: a field going from empty to ÖZ gives "E47=->ÖZ", and
        // from null it would give "E47=<null>->ÖZ".
        for (const person::FieldChange& f : ch.fields)
            out << f.column + u'=' + (f.before.isNull() ? QStringLiteral("<null>") : f.before.toString()) +
                       QStringLiteral("->") + (f.after.isNull() ? QStringLiteral("<null>") : f.after.toString());
        // Sorted so that expected strings do not depend on the order in which the fields were
        // recorded.
        out.sort();
        return out.join(u' ');
    }
};

// A second person built on the same base as the first, with name, sex, identity number and
// Vergi_Numarasi replaced so that the two records differ in them.
FormState second()
{
    FormState s = test::regionPerson();
    test::apply(s, {{"Adi", "AYŞE"},
                    {"Soyadi", "KAYA"},
                    {"E15", "BAYAN"},
                    {"E42", db::identityNumberFrom(QStringLiteral("234567891"))},
                    {"Vergi_Numarasi", "0000043"}});
    return s;
}

// Prompts that let another desk work while the question is open.
class DeskWhileAsking final : public Prompts {
public:
    // Keeps a reference to the inner prompts, which must outlive this object. The desk function
    // must not be empty, since calling an empty std::function throws.
    DeskWhileAsking(Prompts& inner, std::function<void()> desk) : inner_(inner), desk_(std::move(desk)) {}
    void message(MessageKind kind, const QString& text) override { inner_.message(kind, text); }
    bool confirm(const Question& q) override
    {
        // The other desk's work is finished before the inner prompts give their answer, so the
        // asking code goes on with a database that changed under it. This runs again for each
        // question asked.
        desk_();
        return inner_.confirm(q);
    }
    QString openFileName(const FileRequest& r) override { return inner_.openFileName(r); }
    QString saveFileName(const FileRequest& r) override { return inner_.saveFileName(r); }
    bool openWithSystem(const QString& p) override { return inner_.openWithSystem(p); }
    GradeAnswer gradeEntry(const GradeRequest& r) override { return inner_.gradeEntry(r); }
    LicenceAnswer licenceEntry(const LicenceRequest& r) override { return inner_.licenceEntry(r); }
    std::optional<QString> titleEntry(TitleDialog w) override { return inner_.titleEntry(w); }

private:
    Prompts& inner_;
    std::function<void()> desk_;
};

}  // namespace

class HistoryTest : public QObject {
    Q_OBJECT
private slots:
    // A save records the fields it changed with their values before and
    // after, who and when, in the save's transaction; a save that changes
    // nothing records nothing; the stamps of every save are left out.
    void savesRecordWhatChanged()
    {
        Scene s;
        FormState a = s.fresh(test::regionPerson());
        const qint64 key = s.save(a);
        QVERIFY(key > 0);
        // Newest first: first() is the latest change and last() the oldest, which later checks
        // rely on.
        QList<Change> h = history::of(s.c, key);
        QCOMPARE(h.size(), 1);
        QCOMPARE(h.first().kind, history::kNewPerson);
        QCOMPARE(h.first().user, s.pf.session().userName);
        QCOMPARE(h.first().at, QDateTime(QDate(2026, 12, 21), QTime(10, 30)));
        QCOMPARE(h.first().origin, QString());
        QStringList columns;
        for (const person::FieldChange& f : h.first().fields) {
            columns << f.column;
            // Nothing was stored before the first save, so the old value has to be null and not an
            // empty text.
            QVERIFY(f.before.isNull());
        }
        QVERIFY(columns.contains(QStringLiteral("Ad_Soyad")));
        QVERIFY(columns.contains(QStringLiteral("M3")));
        QVERIFY(!columns.contains(QStringLiteral("M1")));
        QVERIFY(!columns.contains(QStringLiteral("User")));
        QVERIFY(!columns.contains(QStringLiteral("Klup_Yetkilisi")));  // the list's mark in region mode
        QVERIFY(!columns.contains(QStringLiteral("E24")));             // left empty

        FormState again = s.load(key);
        // Loading and saving without an edit must leave the count at one. This is what the presets
        // in fresh are for: otherwise the form would fill E50 and E53 on load and the save would
        // record them.
        QVERIFY(s.save(again));
        QCOMPARE(history::of(s.c, key).size(), 1);

        // Moved on so the second entry's time can be told from the first one's.
        s.pf.clock().set(QDateTime(QDate(2026, 12, 22), QTime(9, 15)));
        FormState edit = s.load(key);
        // E24 was empty already, so setting it to empty text must not show up among the changed
        // fields. M3 is typed as day.month.year but recorded as year-month-day.
        test::apply(edit, {{"E62", "0533 123 45 67"}, {"M3", "02.01.2020"}, {"E24", ""}, {"E47", "ÖZ"}});
        QVERIFY(s.save(edit));
        h = history::of(s.c, key);
        QCOMPARE(h.size(), 2);
        QCOMPARE(h.first().kind, history::kEdited);
        QCOMPARE(h.first().at, QDateTime(QDate(2026, 12, 22), QTime(9, 15)));
        QVERIFY(h.first().id > h.last().id);
        QCOMPARE(s.fieldsOf(h.first()),
                 QStringLiteral("E47=->ÖZ E62=0532 123 45 67->0533 123 45 67 M3=2020-01-01->2020-01-02"));
        // Takes M3 as the last recorded field, so this check, unlike fieldsOf, does depend on the
        // recorded order.
        QCOMPARE(history::shown(QStringLiteral("M3"), h.first().fields.last().after), QStringLiteral("02.01.2020"));
    }

    // A save that fails writes no history either.
    void failedSaveRecordsNothing()
    {
        Scene s;
        FormState a = s.fresh(test::regionPerson());
        const qint64 key = s.save(a);
        // Counted after the first save, so the comparison below covers the failing save alone.
        const qint64 rows = s.historyRows();
        FormState edit = s.load(key);
        edit.set(QStringLiteral("E62"), QStringLiteral("0533 123 45 67"));
        // The trigger aborts updates and leaves inserts alone, so the save has to be an edit of a
        // person already stored. The failure comes from the database in the middle of the save,
        // not from a check of the form.
        s.c.exec(
            QStringLiteral("CREATE TRIGGER t_stop BEFORE UPDATE ON C_MUSTERI BEGIN SELECT RAISE(ABORT, 'dur'); END"));
        QVERIFY(!s.save(edit));
        s.c.exec(QStringLiteral("DROP TRIGGER t_stop"));
        QCOMPARE(s.historyRows(), rows);
        QCOMPARE(s.stored(key, QStringLiteral("E62")).toString(), QStringLiteral("0532 123 45 67"));
    }

    // A person's last change is undone after another person was saved
    // since: the fields come back, the undo is a change of its own naming
    // the one it took back, the other person is untouched; undoing the undo
    // brings the change back.
    void undoneAfterAnotherPersonsSave()
    {
        Scene s;
        FormState a = s.fresh(test::regionPerson());
        const qint64 ali = s.save(a);
        FormState edit = s.load(ali);
        test::apply(edit, {{"E62", "0533 123 45 67"}, {"Sokak", "KEÇİÖREN/ANKARA"}});
        QVERIFY(s.save(edit));
        // Taken now, while the edit is still the newest entry; after the undo, first() is the undo
        // itself.
        const qint64 edited = history::of(s.c, ali).first().id;

        FormState b = s.fresh(second());
        const qint64 ayse = s.save(b);
        FormState bEdit = s.load(ayse);
        bEdit.set(QStringLiteral("E62"), QStringLiteral("0544 000 00 00"));
        QVERIFY(s.save(bEdit));

        s.pf.clock().set(QDateTime(QDate(2026, 12, 23), QTime(8, 0)));
        // Leaves just the undo's own question and closing message for the comparison of texts.
        s.pf.prompts().clear();
        s.pf.prompts().answer(true);
        QVERIFY(person::undoLastChange(s.pf.context(), s.c, ali));
        // The question gives the time of the change being taken back, not the time of the undo.
        // Both saves were made before the clock moved, so it still shows the fixture's starting
        // time.
        QCOMPARE(s.pf.prompts().texts(),
                 (QStringList{QStringLiteral("21.12.2026 10:30 tarihinde %1 tarafından yapılan değişiklik (Cep Tel, "
                                             "Posta Adresi İlçe/İl) geri alınacaktır. Eminmisiniz ...?")
                                  .arg(s.pf.session().userName),
                              QStringLiteral("Değişiklik Geri Alındı ...!")}));
        QCOMPARE(s.stored(ali, QStringLiteral("E62")).toString(), QStringLiteral("0532 123 45 67"));
        QCOMPARE(s.stored(ali, QStringLiteral("Sokak")).toString(), QStringLiteral("ÇANKAYA/ANKARA"));
        // The undo stamps the row with its own day instead of bringing back the old stamps.
        QCOMPARE(s.stored(ali, QStringLiteral("M1")).toString(), QStringLiteral("2026-12-23"));
        QVERIFY(s.stored(ali, QStringLiteral("User")).toString().endsWith(QStringLiteral(", 23.12.2026")));
        QCOMPARE(s.stored(ayse, QStringLiteral("E62")).toString(), QStringLiteral("0544 000 00 00"));

        const QList<Change> h = history::of(s.c, ali);
        QCOMPARE(h.size(), 3);
        QCOMPARE(h.first().kind, history::kUndone);
        QCOMPARE(h.first().undoes, edited);
        // Before and after are swapped compared with the edit: E62 went from 0532 to 0533 there
        // and goes from 0533 to 0532 here.
        QCOMPARE(s.fieldsOf(h.first()),
                 QStringLiteral("E62=0533 123 45 67->0532 123 45 67 Sokak=KEÇİÖREN/ANKARA->ÇANKAYA/ANKARA"));
        QCOMPARE(history::of(s.c, ayse).size(), 2);

        s.pf.prompts().answer(true);
        // The newest entry is now the undo, so this call takes that back and E62 is 0533 again.
        // Undo adds entries and removes none: first save, edit, undo and second undo make four.
        QVERIFY(person::undoLastChange(s.pf.context(), s.c, ali));
        QCOMPARE(s.stored(ali, QStringLiteral("E62")).toString(), QStringLiteral("0533 123 45 67"));
        QCOMPARE(history::of(s.c, ali).size(), 4);
    }

    // What keeps an undo from running, each leaving the person and the
    // history as they were.
    void undoRefused()
    {
        Scene s;
        // Put into the table without the form's save, so this person has no history to undo.
        const qint64 plain = test::addPerson(s.c, {{"Adi", "ESKİ"}, {"Soyadi", "KAYIT"}});
        QVERIFY(!person::undoLastChange(s.pf.context(), s.c, plain));
        QCOMPARE(s.pf.prompts().lastText(), QStringLiteral("Bu kişinin geri alınacak bir değişikliği yok ...!"));

        FormState a = s.fresh(test::regionPerson());
        // The edit below changes this number to 0000050, so undoing it would bring 0000042 back,
        // which the clash further down needs.
        a.set(QStringLiteral("Vergi_Numarasi"), QStringLiteral("0000042"));
        const qint64 ali = s.save(a);
        QVERIFY(!person::undoLastChange(s.pf.context(), s.c, ali));
        QVERIFY(s.pf.prompts().lastText().startsWith(QStringLiteral("Kişinin ilk kaydı geri alınamaz.")));
        QCOMPARE(s.pf.prompts().lastKind(), MessageKind::Warning);

        FormState edit = s.load(ali);
        test::apply(edit, {{"E62", "0533 123 45 67"}, {"Vergi_Numarasi", "0000050"}});
        QVERIFY(s.save(edit));
        const qint64 rows = s.historyRows();

        // "Hayır".
        s.pf.prompts().answer(false);
        QVERIFY(!person::undoLastChange(s.pf.context(), s.c, ali));
        QCOMPARE(s.historyRows(), rows);
        QCOMPARE(s.stored(ali, QStringLiteral("E62")).toString(), QStringLiteral("0533 123 45 67"));

        // The number it would bring back is another person's now.
        FormState b = s.fresh(second());
        // Saved without a number; 0000042 is then written straight into the row to make the clash.
        b.set(QStringLiteral("Vergi_Numarasi"), QString());
        const qint64 ayse = s.save(b);
        s.c.exec(QStringLiteral("update C_MUSTERI set Vergi_Numarasi = '0000042' where Musteri_Key = ?"), {ayse});
        s.pf.prompts().clear();
        QVERIFY(!person::undoLastChange(s.pf.context(), s.c, ali));
        QCOMPARE(s.pf.prompts().lastText(), QStringLiteral("Geri gelecek sicil numarası (0000042) şimdi başka bir "
                                                           "kişide (AYŞE KAYA). Değişiklik geri alınamaz ...!"));
        // Frees the number again, so the next refusal can come only from the changed field.
        s.c.exec(QStringLiteral("update C_MUSTERI set Vergi_Numarasi = '' where Musteri_Key = ?"), {ayse});

        // A field of the change written since by another path (here the
        // records merge's way: straight into the row).
        s.c.exec(QStringLiteral("update C_MUSTERI set E62 = '0555 555 55 55' where Musteri_Key = ?"), {ali});
        s.pf.prompts().clear();
        // The entry says the edit left E62 at 0533, but the row now holds 0555. Bringing back 0532
        // would lose a value the history does not know of, so the undo refuses.
        QVERIFY(!person::undoLastChange(s.pf.context(), s.c, ali));
        QCOMPARE(s.pf.prompts().lastText(), QStringLiteral("\"Cep Tel\" alanı bu değişiklikten sonra başka bir yoldan "
                                                           "değişmiş (şimdi: 0555 555 55 55). Değişiklik geri "
                                                           "alınamaz ...!"));
        // First save and edit only: neither the refused undos nor the direct update of the row
        // added an entry.
        QCOMPARE(history::of(s.c, ali).size(), 2);
        QCOMPARE(s.stored(ali, QStringLiteral("Vergi_Numarasi")).toString(), QStringLiteral("0000050"));
    }

    // Another desk saves the person while the question is open: the undo
    // reads the history again under its write lock and does nothing.
    void anotherDeskWhileAsking()
    {
        Scene s;
        FormState a = s.fresh(test::regionPerson());
        const qint64 ali = s.save(a);
        FormState edit = s.load(ali);
        edit.set(QStringLiteral("E62"), QStringLiteral("0533 123 45 67"));
        QVERIFY(s.save(edit));
        // The desk opens its own connection to the same database file, as a second program would.
        // Its save must succeed while the question is open, so the undo cannot hold a write lock
        // while it asks.
        DeskWhileAsking prompts(s.pf.prompts(), [&s, ali] {
            auto desk = db::Connection::open(s.pf.programFile(QStringLiteral("PLT.MDB")));
            FormState other;
            {
                // The inner block ends the form before the save; other keeps its own copy of the
                // state.
                person::FormView none;
                person::PersonForm form(s.pf.context(), *desk, none);
                form.setPersonKey(ali);
                form.load();
                other = form.state();
            }
            // A different field from the one being undone. The refusal therefore has to come from
            // the newer history entry, since E62 still holds what the edit left.
            other.set(QStringLiteral("E61"), QStringLiteral("0312 000 00 00"));
            test::RecordingView view;
            // A failing QVERIFY returns from the lambda alone: the test is marked as failed, but
            // the undo goes on.
            QVERIFY(person::savePerson(s.pf.context(), *desk, other, view));
        });
        // The fixture's services with the prompts replaced. The desk's save uses the fixture's own
        // context, so a question raised there would not start the desk again.
        Context ctx{prompts,        s.pf.clock(),        s.pf.edition(),        s.pf.session(),
                    s.pf.volumes(), s.pf.userSettings(), s.pf.installSettings()};
        // The answer is yes, so the refusal cannot be mistaken for a declined question.
        s.pf.prompts().answer(true);
        QVERIFY(!person::undoLastChange(ctx, s.c, ali));
        QCOMPARE(s.pf.prompts().lastText(), QStringLiteral("Kişinin kaydı bu arada başka bir yerden değiştirildi. "
                                                           "Geçmişi tekrar açıp bakınız ...!"));
        QCOMPARE(s.stored(ali, QStringLiteral("E62")).toString(), QStringLiteral("0533 123 45 67"));
        QCOMPARE(s.stored(ali, QStringLiteral("E61")).toString(), QStringLiteral("0312 000 00 00"));
    }

    // The stored values as the history window shows them.
    void shownValues_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        // The column decides the wording, not the value alone: "0" reads "Faal Değil" under Tip
        // but "YARIŞMAYACAK" under Kullanici.
        QTest::newRow("date") << QStringLiteral("M3") << QVariant(QStringLiteral("2020-01-31"))
                              << QStringLiteral("31.01.2020");
        // A null value gives empty text, not a placeholder or an invalid date.
        QTest::newRow("no date") << QStringLiteral("M3") << QVariant() << QString();
        QTest::newRow("active") << QStringLiteral("Tip") << QVariant(QStringLiteral("1")) << QStringLiteral("Faal");
        QTest::newRow("not active") << QStringLiteral("Tip") << QVariant(QStringLiteral("0"))
                                    << QStringLiteral("Faal Değil");
        QTest::newRow("individual") << QStringLiteral("Ferdi") << QVariant(QStringLiteral("1"))
                                    << QStringLiteral("Ferdi Sporcu");
        QTest::newRow("does not compete")
            << QStringLiteral("Kullanici") << QVariant(QStringLiteral("0")) << QStringLiteral("YARIŞMAYACAK");
        // Kullanici words 0 specially, while 2 is shown as the number it is.
        QTest::newRow("competes twice") << QStringLiteral("Kullanici") << QVariant(QStringLiteral("2"))
                                        << QStringLiteral("2");
        QTest::newRow("text") << QStringLiteral("E62") << QVariant(QStringLiteral("0532")) << QStringLiteral("0532");
    }
    void shownValues()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        QCOMPARE(history::shown(column, value), shown);
    }
};

ZEP_TEST(HistoryTest)
#include "tst_history.moc"
