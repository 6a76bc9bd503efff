/*
 * Runs the person save against a freshly built club database and reads the stored rows back to
 * compare them with the form state, the messages shown and what the view was told. A test fills a
 * FormState, calls person::checkAndSave or person::savePerson, and then checks both sides, because
 * a save also writes into the state: the new key, normalised dates, numbers it gives out and its
 * flags. Further tests follow the same person into the companion membership file, through the
 * pending notes that tie the two databases together, and into the licence and visa year helpers.
 * Clock, prompts and edition come from the ProgramFolder, so expected dates and messages are
 * literals.
 */
#include "data/db.h"
#include "data/keys.h"
#include "data/schema.h"
#include "person/companion.h"
#include "person/licence_season.h"
#include "person/personform.h"
#include "person/save.h"
#include "personfixture.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QFile>
#include <QSet>
#include <QSqlDriver>
#include <QTest>

#include <sqlite3.h>

using namespace zep;
using person::FormState;

namespace {

// The row has to exist, because the result of first() is dereferenced without a look. Callers pass
// a key that a save has just given or that they inserted themselves.
QSqlRecord personRow(db::Connection& c, qint64 key)
{
    return *c.first(QStringLiteral("select * from C_MUSTERI where Musteri_Key = ?"), {key});
}

// Turns a table into one comparable text: a line per row, ordered by the first column, values
// joined with '|' in the table's column order. A column added to or moved in the schema therefore
// changes the expected strings below. The table name is pasted into the statement, since SQL takes
// no placeholder there.
QString dump(db::Connection& c, const QString& table)
{
    QStringList out;
    for (const QSqlRecord& r : c.rows(QStringLiteral("select * from %1 order by 1").arg(table))) {
        QStringList values;
        // NULL gets a mark of its own, because toString() would give the same empty text for NULL
        // and for an empty string, and the expected rows tell them apart: "<null>|İZMİR|A-9|" has
        // a NULL date but an empty last column.
        for (int i = 0; i < r.count(); ++i)
            values.append(r.value(i).isNull() ? QStringLiteral("<null>") : r.value(i).toString());
        out.append(values.join(u'|'));
    }
    return out.join(u'\n');
}

// A companion membership database in the program folder, set up as its own
// program leaves it: the number holder (key 1), one walk-in member, a member
// kind and a member type.
db::Connection* createCompanion(test::ProgramFolder& pf, std::unique_ptr<db::Connection>& owner,
                                const QString& tip1 = {}, const QString& tip2 = {})
{
    // The caller's unique_ptr owns the connection. The returned pointer is the same object and is
    // good only as long as that owner holds it.
    owner = db::Connection::open(pf.programFile(QStringLiteral("Vio.MDB")), db::OpenMode::Create);
    db::schema::createCompanion(*owner);
    // Vergi_Numarasi of key 1 carries the last member number given out. It starts empty, and the
    // first member saved after that gets 1001.
    owner->exec(
        QStringLiteral("insert into C_MUSTERI (Musteri_Key, Vergi_Numarasi, Ad_Soyad) values (1, '', 'SAYAÇ')"));
    // A member's Sokak holds the key of the person it belongs to. This one is empty, so the
    // walk-in member belongs to no person and must survive the saves untouched.
    owner->exec(
        QStringLiteral("insert into C_MUSTERI (Musteri_Key, Vergi_Numarasi, Ad_Soyad, Sokak) "
                       "values (5, '999', 'MİSAFİR', '')"));
    owner->exec(QStringLiteral("insert into C_UYEKULLANICI (Durum_Key, Durum) values (1, '-'), (3, 'ÜYE')"));
    owner->exec(QStringLiteral("insert into C_UYELIKTURU (Durum_Key, Durum, Tip1, Tip2) values (1, 'YILLIK', ?, ?)"),
                {tip1, tip2});
    // The key counter has to agree with the highest member key above, 5, so that the next member
    // gets 6.
    owner->exec(QStringLiteral("update C_SAYI set sayi = 5"));
    return owner.get();
}

// Counts the commits of a connection while it lives.
class CommitCounter {
public:
    // Registers this object's address with SQLite, so the counter must stay where it is and must
    // be destroyed before the connection closes.
    explicit CommitCounter(db::Connection& c)
    {
        // The server's commits are its own; only a file's are counted.
        if (c.onServer())
            return;
        // For a SQLite connection the driver's handle is a QVariant that contains a sqlite3*.
        // constData() points at that stored pointer, hence the one extra dereference.
        const QVariant h = c.sql().driver()->handle();
        handle_ = *static_cast<sqlite3* const*>(h.constData());
        // SQLite keeps one commit hook per connection, so this replaces a hook set earlier, and
        // two counters on the same connection would not both count.
        sqlite3_commit_hook(handle_, &CommitCounter::hook, this);
    }
    ~CommitCounter()
    {
        // Without this SQLite would go on calling the hook with a pointer to a destroyed object at
        // the next commit. On the server no hook was set and the handle is still null.
        if (handle_)
            sqlite3_commit_hook(handle_, nullptr, nullptr);
    }
    // Stays 0 on a server connection, so a caller must not compare it there.
    int commits = 0;

private:
    static int hook(void* self)
    {
        ++static_cast<CommitCounter*>(self)->commits;
        // Zero lets the commit go on; any other value would make SQLite turn it into a rollback.
        return 0;
    }
    sqlite3* handle_ = nullptr;
};

}  // namespace

// Tests that need a database build their own program folder and club database, so literal keys
// such as 1 or 6 hold whatever order the slots run in. Qt Test calls a slot once per row of the
// slot with the same name and "_data".
class SaveTest : public QObject {
    Q_OBJECT
private slots:
    // Leaves the edition as the fixture has it, which is region mode; club mode tests switch
    // regionMode off before they create the database.
    void newPersonInRegionMode()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        FormState s = test::regionPerson();
        // Typed without leading zeros on purpose. The save stores it as 2020-01-01 and puts
        // 01.01.2020 back into the form, so both directions of the date handling are checked
        // below.
        test::apply(s, {{"M3", "1.1.2020"}});
        test::RecordingView view;
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        QCOMPARE(pf.prompts().texts(), QStringList{QStringLiteral("Bilgiler Kaydedildi ...!")});
        QCOMPARE(view.lastFocus(), QStringLiteral("Kapat"));
        QCOMPARE(s.personKey, 1);
        // The three flags belong together: a successful save leaves the person saved, the attempt
        // marked as good and no pending change. The failure test further down expects the opposite
        // of all three.
        QVERIFY(s.saved && s.saveSucceeded && !s.changed);

        const QSqlRecord r = personRow(c, 1);
        // In region mode a new person gets this mark from the save itself, which also writes it
        // back into the form, so the screen and the row agree.
        QCOMPARE(db::text(r, "Klup_Yetkilisi"), QStringLiteral("o"));
        QCOMPARE(s.field("Klup_Yetkilisi"), QStringLiteral("o"));
        QCOMPARE(r.value("M2").toString(), QStringLiteral("2026-12-21"));
        QCOMPARE(r.value("M1").toString(), QStringLiteral("2026-12-21"));
        QCOMPARE(r.value("M3").toString(), QStringLiteral("2020-01-01"));
        QCOMPARE(s.field("M3"), QStringLiteral("01.01.2020"));
        QVERIFY(r.value("M4").isNull());
        QVERIFY(r.value("M7").isNull());
        QCOMPARE(db::text(r, "User"), QStringLiteral("YÖNETİCİ, 21.12.2026"));
        QCOMPARE(db::text(r, "Ad_Soyad"), QStringLiteral("ALİ YILMAZ"));
        // Tip is 1 for an active person and 0 once notActive is set. An unticked Ferdi is stored
        // as NULL, not as 0.
        QCOMPARE(db::integer(r, "Tip"), 1);
        QVERIFY(r.value("Ferdi").isNull());
        QCOMPARE(db::integer(r, "Kullanici"), 0);
        QCOMPARE(db::integer(r, "Client_Key"), 2);  // the demo club's key
        QCOMPARE(db::text(r, "E62"), QStringLiteral("0532 123 45 67"));
        QCOMPARE(db::text(r, "E42"), s.field("E42"));
        // Region mode writes no detail rows for a new person.
        QCOMPARE(c.count(QStringLiteral("select count(*) from F_KUSAK")), 0);
    }

    // Every column the save copies from the form, new and update, region and
    // club mode: each gets a value of its own, so a column left out or two
    // columns swapped show at once.
    void everyColumn_data()
    {
        // The four combinations matter because region mode leaves the club-only columns out and an
        // update goes through a different path from an insert.
        QTest::addColumn<bool>("region");
        QTest::addColumn<bool>("update");
        QTest::newRow("region, new") << true << false;
        QTest::newRow("region, update") << true << true;
        QTest::newRow("club, new") << false << false;
        QTest::newRow("club, update") << false << true;
    }
    // Saves a state full of distinct values, optionally saves it again with a second set, and then
    // compares the stored row with the form column by column. A column added to the save belongs
    // in one of the two lists here, otherwise nothing checks it.
    void everyColumn()
    {
        QFETCH(bool, region);
        QFETCH(bool, update);
        // The columns the save writes as the form shows them.
        QStringList columns = {
            "Ad_Soyad", "Telefonlar", "Fax",    "Adres", "Semt", "Mahalle", "Vergi_Dairesi", "Vergi_Numarasi",
            "Sokak",    "Cadde",      "No1",    "E10",   "E16",  "E19",     "E14",           "E17",
            "E15",      "E18",        "E21",    "E22",   "E23",  "E24",     "E25",           "E26",
            "E27",      "E28",        "E29",    "E30",   "E31",  "E32",     "E33",           "E34",
            "E35",      "E36",        "E37",    "E38",   "E39",  "E40",     "E41",           "E42",
            "E43",      "E44",        "E47",    "E48",   "E49",  "E67",     "E50",           "E51",
            "E68",      "E52",        "E69",    "E53",   "E54",  "E55",     "E56",           "E57",
            "E58",      "Adi",        "Soyadi", "E59",   "E60",  "E61",     "E62",           "E63",
            "E74",      "E64",        "E65",    "E66",   "E70",  "E71",     "E72",           "E73",
            "E75"};
        // Compared in club mode alone. In region mode the last of them, for one, is set by the
        // save itself for a new person.
        const QStringList clubOnly = {"DosyaNo", "E77", "E78", "E79", "E80", "E81", "Stil", "Klup_Yetkilisi"};
        if (!region)
            columns += clubOnly;
        // Values the checks look at keep the fixture's (they differ from each
        // other already); every other column gets its own text.
        const QStringList checked = {"Ad_Soyad", "Adi", "Soyadi", "Vergi_Dairesi", "E16", "E15",
                                     "E18",      "E25", "E75",    "E38",           "E42", "E53",
                                     "E50",      "E39", "E62",    "E67",           "E26", "Vergi_Numarasi",
                                     "E48"};
        test::ProgramFolder pf;
        pf.edition().regionMode = region;
        db::Connection& c = pf.createClubDatabase();
        FormState s = test::regionPerson();
        // Fills the form for one round, "X" for the first save and "Y" for the update, so Adres
        // goes from "XAdres" to "YAdres" and an update that skips a column leaves the old text
        // behind. The general loop has to come first, since the lines after it replace some of its
        // values with ones the checks accept.
        auto fill = [&](const QString& tag) {
            for (const QString& col : columns)
                if (!checked.contains(col))
                    s.set(col, tag + col);
            // Visa years are years: one of its own each.
            const QStringList years = {"E68", "E69", "E77", "E78", "E79", "E80", "E81"};
            // Round X gives E68 2000, E69 2001 and so on up to E81 2006; round Y gives 2010 to
            // 2016. None of these meets the 2026 and 2025 used for E67, so all the years stay
            // distinct within a round.
            for (int i = 0; i < years.size(); ++i)
                s.set(years.at(i), QString::number(2000 + i + (tag == u"Y" ? 10 : 0)));
            // Branches the 40 kg athlete may take.
            s.set("E54", tag == u"Y" ? "MİNİKLER KUMITE" : "ERKEKLER -60 KG");
            // In round Y this takes the value E54 had in round X. That is harmless, because
            // distinct values are needed within one round, not across the two.
            s.set("E55", tag == u"Y" ? "ERKEKLER -60 KG" : "YILDIZLAR KUMITE");
            s.set("Stil", QString());  // a style needs the style list; the style save has its own tests
            s.set("E26", tag == u"Y" ? "0654321" : "0612345");
            s.set("E67", tag == u"Y" ? "2025" : "2026");
            // Club mode gets no number here; the field is left alone and compared with whatever it
            // holds after the save.
            if (region)
                s.set("Vergi_Numarasi", tag == u"Y" ? "7654321" : "1234567");
            if (!region)
                s.set("Klup_Yetkilisi", tag + "KY");
        };
        fill(QStringLiteral("X"));
        test::RecordingView view;
        QVERIFY2(person::checkAndSave(pf.context(), c, s, view), qPrintable(pf.prompts().texts().join(u'|')));
        if (update) {
            // The columns in the checked list are skipped by fill(), so those that should change
            // in the update are set by hand below. Surname and full name change together, as the
            // full name is made of first name and surname.
            fill(QStringLiteral("Y"));
            s.set("Soyadi", "KARA");
            s.set("Ad_Soyad", "ALİ KARA");
            s.set("E48", "AYŞE TAN");
            QVERIFY2(person::checkAndSave(pf.context(), c, s, view), qPrintable(pf.prompts().texts().join(u'|')));
        }
        // Distinct values, so that a swap cannot go unseen.
        QSet<QString> seen;
        for (const QString& col : columns) {
            // The style was set to empty above and would fail the test for non-empty values. It is
            // still compared with the row further down.
            if (col == "Stil")
                continue;
            // Looks at the form after the save, when the save has already written back what it
            // derives or normalises. The message is the column's name, which tells which value is
            // empty or repeated.
            QVERIFY2(!s.field(col).isEmpty() && !seen.contains(s.field(col)), qPrintable(col));
            seen.insert(s.field(col));
        }
        const QSqlRecord r = personRow(c, s.personKey);
        for (const QString& col : columns) {
            if (col == "Klup_Yetkilisi" && region)
                continue;
            QCOMPARE(db::text(r, col), s.field(col));
        }
        // The update has to change the row it inserted before. A second row would pass the column
        // comparison unnoticed.
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), 1);
    }

    // The edge values of a club mode person: no surname, both boxes ticked and an unfilled date
    // mask. The full name must not end in a space, and a mask without digits is stored as NULL,
    // not as today's date.
    void emptySurnameAndTickBoxes()
    {
        test::ProgramFolder pf;
        pf.edition().regionMode = false;
        db::Connection& c = pf.createClubDatabase();
        FormState s = test::clubPerson();
        s.notActive = true;
        s.individual = true;
        s.competeCount = 0;
        test::apply(s, {{"M2", "  .  .    "}});
        test::RecordingView view;
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        const QSqlRecord r = personRow(c, s.personKey);
        QCOMPARE(db::text(r, "Ad_Soyad"), QStringLiteral("AHMET"));
        QCOMPARE(db::integer(r, "Tip"), 0);
        QCOMPARE(db::integer(r, "Ferdi"), 1);
        QVERIFY(r.value("M2").isNull());
        // Club mode keeps the title field as typed.
        QCOMPARE(db::text(r, "Klup_Yetkilisi"), QString());
    }

    // Saves one person on two different days to show which values follow the clock and which stay.
    // The key, the registration date M2 and the person counter stay; the change date M1 and the
    // user stamp move to the second day.
    void savingTwice()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        FormState s = test::regionPerson();
        test::RecordingView view;
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        const qint64 key = s.personKey;

        // The clock has to move between the saves. On the same day a wrongly rewritten M2 would
        // look just like a kept one.
        pf.clock().set(QDateTime(QDate(2027, 1, 5), QTime(9, 0)));
        s.set("M2", "05.01.2027");  // a saved person's registration date stays as stored
        // Differs from the "o" that a new person is given, so the check below shows that an update
        // no longer puts the mark in by itself.
        s.set("Klup_Yetkilisi", "ş");
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        QCOMPARE(s.personKey, key);
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), 1);
        const QSqlRecord r = personRow(c, key);
        QCOMPARE(r.value("M2").toString(), QStringLiteral("2026-12-21"));
        QCOMPARE(r.value("M1").toString(), QStringLiteral("2027-01-05"));
        QCOMPARE(s.field("M1"), QStringLiteral("05.01.2027"));
        QCOMPARE(db::text(r, "User"), QStringLiteral("YÖNETİCİ, 05.01.2027"));
        // A saved person's mark is kept as the field shows it.
        QCOMPARE(db::text(r, "Klup_Yetkilisi"), QStringLiteral("ş"));
        // Still 1: the second save took no new key.
        QCOMPARE(db::counterValue(c, db::Counter::Person), 1);
    }

    // The counter is text, so the rows check its width: after "0000041" comes "0000042" with its
    // zeros, and after "9999999" the number grows to eight digits and is not cut. An empty counter
    // starts at "0000001". A counter that is no number gives the person none, is reported and ends
    // up empty.
    void automaticRegistryNumber_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<bool>("reported");
        QTest::newRow("empty") << ""
                               << "0000001"
                               << "0000001" << false;
        QTest::newRow("0000041") << "0000041"
                                 << "0000042"
                                 << "0000042" << false;
        QTest::newRow("9999999") << "9999999"
                                 << "10000000"
                                 << "10000000" << false;
        QTest::newRow("not a number") << "A12"
                                      << ""
                                      << "" << true;
    }
    // Plants the last number given, saves a club mode person without one and checks that row, form
    // and counter agree. The save goes through even when no number can be given.
    void automaticRegistryNumber()
    {
        QFETCH(QString, last);
        QFETCH(QString, number);
        QFETCH(QString, counter);
        QFETCH(bool, reported);
        test::ProgramFolder pf;
        pf.edition().regionMode = false;
        db::Connection& c = pf.createClubDatabase();
        c.exec(QStringLiteral("update C_SAYI set SonSicil = ?"), {last});
        FormState s = test::clubPerson();
        test::RecordingView view;
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        QCOMPARE(db::text(personRow(c, s.personKey), "Vergi_Numarasi"), number);
        QCOMPARE(s.field("Vergi_Numarasi"), number);
        QCOMPARE(c.scalar(QStringLiteral("select SonSicil from C_SAYI")).toString(), counter);
        QStringList expected;
        // The report comes before the usual success message, so the order in this list matters as
        // much as the texts.
        if (reported)
            expected << QStringLiteral(
                "En Son Verilen Sicil Numarası Sayısal Değer Olmadığından Otomatik Sicil "
                "Numarası Verilemiyor ...!");
        expected << QStringLiteral("Bilgiler Kaydedildi ...!");
        QCOMPARE(pf.prompts().texts(), expected);
        if (reported)
            QCOMPARE(pf.prompts().shown().first().kind, MessageKind::Error);
        // A saved person keeps its number on the next save.
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        // The person is saved by now, so the counter must not move again, and in the reported case
        // it stays empty.
        QCOMPARE(c.scalar(QStringLiteral("select SonSicil from C_SAYI")).toString(), counter);
    }

    // A new club-mode person with belt, coach grade, referee grade and a
    // licence gets its detail rows with consecutive keys in that order.
    void pendingDetailRowsOfNewPerson()
    {
        test::ProgramFolder pf;
        pf.edition().regionMode = false;
        db::Connection& c = pf.createClubDatabase();
        // Starting at 40 makes the shared counter visible: the four rows get 41 to 44 even though
        // each goes into a table of its own.
        db::setCounter(c, db::Counter::Detail, 40);
        FormState s = test::clubPerson();
        test::apply(s, {{"E25", "SARI KUŞAK"},
                        {"E58", "ANKARA"},
                        {"M7", "01.02.2024"},
                        {"Stil", "SHOTOKAN"},
                        {"E52", "ANTRENÖR"},
                        {"E56", "İZMİR"},
                        {"E51", "İL HAKEMİ"},
                        {"M6", "03.04.2022"},
                        {"E26", "1234567"},
                        {"E67", "2024"}});
        // The detail rows take their grade from these picked keys: 20, 11 and 21 appear below as
        // the third column of the belt, coach and referee rows.
        s.pickedBeltKey = 20;
        s.pickedCoachKey = 11;
        s.pickedRefereeKey = 21;
        s.beltCertificate = {"K-7", "DİPLOMA 1"};
        s.coachCertificate = {"A-9", ""};
        s.licence = {"1234567", 6, 2, "01.03.2024", "", "", "MİNİK", "İLK LİSANS"};
        test::RecordingView view;
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        const qint64 key = s.personKey;

        // Traced from the form: key 41, the person, belt 20, the date from M7, the place from E58,
        // both certificate texts and the style.
        QCOMPARE(dump(c, "F_KUSAK"), QStringLiteral("41|%1|20|2024-02-01|ANKARA|K-7|DİPLOMA 1|SHOTOKAN").arg(key));
        // No date was entered for the coach grade, so it is NULL, while the diploma text, given as
        // empty, stays an empty string.
        QCOMPARE(dump(c, "F_ANT"), QStringLiteral("42|%1|11|<null>|İZMİR|A-9|").arg(key));
        QCOMPARE(dump(c, "F_HAKEM"), QStringLiteral("43|%1|21|2022-04-03|||").arg(key));
        // The two whole numbers are listed as 6, 2 in the licence above and as 2, 6 in the row,
        // because the table has them in the other order. The two dates left empty are stored as
        // NULL.
        QCOMPARE(dump(c, "F_LNC"),
                 QStringLiteral("44|%1|1234567|2|6|2024-03-01|<null>|<null>|MİNİK|İLK LİSANS").arg(key));
        QCOMPARE(db::counterValue(c, db::Counter::Detail), 44);
        QVERIFY(view.reloaded.contains("F_LNC"));
        // The belt summary of a new person comes from the fields.
        QCOMPARE(db::text(personRow(c, key), "Stiller"), QStringLiteral("SARI KUŞAK(SHOTOKAN)"));

        // The second save writes no detail row again; the summary now comes from the rows.
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        // The belt is still picked in the form at this point, so the second save must recognise
        // that its row is already written. Otherwise each save would add another belt.
        QCOMPARE(c.count(QStringLiteral("select count(*) from F_KUSAK")), 1);
        QCOMPARE(db::counterValue(c, db::Counter::Detail), 44);
    }

    // Under 028 a certificate number one above its counter advances it.
    void certificateCounters028()
    {
        test::ProgramFolder pf;
        pf.edition().regionMode = false;
        pf.edition().sportCode = "028";
        db::Connection& c = pf.createClubDatabase();
        // Both counters start at 7 to show the two outcomes side by side. Belt number 8 is exactly
        // 7 + 1, so its counter moves to 8 and the view gets a new hint. Coach number 12 is not
        // the next one, so its counter stays at 7 and there is no hint.
        db::setCounter(c, db::Counter::BeltCertificate, 7);
        db::setCounter(c, db::Counter::CoachCertificate, 7);
        FormState s = test::clubPerson();
        test::apply(s, {{"E25", "SARI KUŞAK"}, {"E52", "ANTRENÖR"}});
        s.beltCertificate = {"8", ""};
        s.coachCertificate = {"12", ""};
        test::RecordingView view;
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        QCOMPARE(db::counterValue(c, db::Counter::BeltCertificate), 8);
        QCOMPARE(db::counterValue(c, db::Counter::CoachCertificate), 7);
        QCOMPARE(view.hints.value("Kuşak"), QStringLiteral("8"));
        QVERIFY(!view.hints.contains("Antrenör"));
    }

    // Import mode saves without the success message and without moving the focus, and unlike an
    // ordinary region mode save it writes detail rows. The three saves below separate what is
    // added each time, the belt, from what is kept per gym.
    void importModeRows()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        FormState s = test::regionPerson();
        s.importMode = true;
        // The belt is given as text with no key picked. "SARI" ends up as belt 20, the key that
        // SARI KUŞAK has in the other tests.
        test::apply(s, {{"E25", "SARI"}, {"M7", "10.10.2026"}});
        test::RecordingView view;
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        QVERIFY(pf.prompts().texts().isEmpty());
        QVERIFY(view.focused.isEmpty());
        QVERIFY(s.saveSucceeded);
        const qint64 key = s.personKey;
        QCOMPARE(dump(c, "F_KUSAK"), QStringLiteral("1|%1|20|2026-10-10|ANKARA||<null>|").arg(key));
        QCOMPARE(dump(c, "F_GOR"), QStringLiteral("2|%1|ZORVAN GENÇLİK SPOR KULÜBÜ|MEHMET DEMİR").arg(key));

        // Every save in import mode adds a belt row; the gym row gets the new coach.
        s.set("E48", "AYŞE KAYA");
        // Same gym, new coach: the gym row keeps its key 2 and only its coach changes, while the
        // belt table grows to two rows.
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        QCOMPARE(c.count(QStringLiteral("select count(*) from F_KUSAK where Musteri_Key = ?"), {key}), 2);
        QCOMPARE(dump(c, "F_GOR"), QStringLiteral("2|%1|ZORVAN GENÇLİK SPOR KULÜBÜ|AYŞE KAYA").arg(key));

        // Another gym gets a row of its own.
        s.set("E49", "MERKEZ SALONU");
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        QCOMPARE(c.count(QStringLiteral("select count(*) from F_GOR where Musteri_Key = ?"), {key}), 2);
        QCOMPARE(c.count(QStringLiteral("select count(*) from F_KUSAK where Musteri_Key = ?"), {key}), 3);
    }

    // The club is matched by its whole name. A match gives the club's key 2 for new and saved
    // persons alike; without one a new person gets 1, and a saved person keeps the key it had,
    // here 7.
    void clientKey_data()
    {
        QTest::addColumn<QString>("club");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("key");
        QTest::newRow("exact, new") << "ZORVAN GENÇLİK SPOR KULÜBÜ" << false << 2;
        QTest::newRow("prefix only, new") << "ZORVAN GENÇLİK" << false << 1;
        QTest::newRow("prefix only, saved keeps its key") << "ZORVAN GENÇLİK" << true << 7;
        QTest::newRow("empty, saved keeps its key") << "" << true << 7;
        QTest::newRow("exact, saved") << "ZORVAN GENÇLİK SPOR KULÜBÜ" << true << 2;
        // The federation link row is no club, whatever its name.
        QTest::newRow("link row's name, saved keeps its key") << "FEDERASYON" << true << 7;
    }
    void clientKey()
    {
        QFETCH(QString, club);
        QFETCH(bool, saved);
        QFETCH(int, key);
        test::ProgramFolder pf;
        pf.edition().regionMode = false;
        db::Connection& c = pf.createClubDatabase();
        FormState s = test::clubPerson();
        s.set("E16", club);
        // Key 7 is planted in the stored row, not in the form, so a kept 7 in the result can come
        // only from the database.
        if (saved)
            s.personKey = test::addPerson(c, {{"Adi", "AHMET"}, {"Client_Key", 7}});
        test::RecordingView view;
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        QCOMPARE(db::integer(personRow(c, s.personKey), "Client_Key"), key);
    }

    // A failure in the middle of the save (here the referee row) leaves the
    // database and the form as they were, and says so.
    void failureLeavesNothing()
    {
        test::ProgramFolder pf;
        pf.edition().regionMode = false;
        db::Connection& c = pf.createClubDatabase();
        // The referee row is refused because belt and coach come before it, so a person, counters
        // and two detail rows have to be taken back. A failure at the first insert would prove
        // much less.
        test::refuse(c, QStringLiteral("refuse"), QStringLiteral("BEFORE INSERT ON F_HAKEM"),
                     QStringLiteral("disk dolu"));
        // The counter table is part of the comparison: a failed save must not use up a key or a
        // registry number.
        const QStringList tables = {"C_MUSTERI", "C_SAYI", "F_KUSAK", "F_ANT", "F_HAKEM", "F_LNC"};
        QStringList before;
        for (const QString& t : tables)
            before.append(dump(c, t));
        FormState s = test::clubPerson();
        test::apply(s, {{"E25", "SARI KUŞAK"}, {"E52", "ANTRENÖR"}, {"E51", "İL HAKEMİ"}, {"M3", "5.5.2001"}});
        s.changed = true;
        // A copy taken before the call, because the save works on the state it is given and has to
        // hand it back unchanged when it fails.
        const FormState original = s;
        test::RecordingView view;
        QVERIFY(!person::checkAndSave(pf.context(), c, s, view));
        QVERIFY(pf.prompts().lastText().startsWith(QStringLiteral("Bilgiler kaydedilemedi ...!\r")));
        QVERIFY(pf.prompts().lastText().contains(QStringLiteral("disk dolu")));
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Error);
        QStringList after;
        for (const QString& t : tables)
            after.append(dump(c, t));
        QCOMPARE(after, before);
        // A transaction left open here would swallow the next save, which could then be lost
        // without a message.
        QCOMPARE(c.transactionDepth(), 0);
        QCOMPARE(s.personKey, 0);
        QCOMPARE(s.fields, original.fields);  // M3 not rewritten, registry number not given
        // The form still counts as changed, so the user is asked before closing it and can try
        // again.
        QVERIFY(s.changed && !s.saved && !s.saveSucceeded);

        // Once the fault is gone the same form saves.
        test::unrefuse(c, QStringLiteral("refuse"), QStringLiteral("F_HAKEM"));
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        QCOMPARE(c.count(QStringLiteral("select count(*) from F_HAKEM")), 1);
        // The first number of all, which shows that the failed attempt did not use it up.
        QCOMPARE(db::text(personRow(c, s.personKey), "Vergi_Numarasi"), QStringLiteral("0000001"));
    }

    // A key already taken (a row written behind the counter's back) is not
    // given again: the new person takes the key above every key in use, the
    // row that is there stays as it was, and the counter ends above both.
    void newPersonKeyAlreadyTaken()
    {
        // The two rows are inserted with plain SQL and leave the person counter behind. It would
        // give 1, which is taken; the result has to be 5 + 1 = 6 and not the free 2, so gaps are
        // not filled.
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        c.exec(QStringLiteral("insert into C_MUSTERI (Musteri_Key, Adi, Ad_Soyad) values (1, 'ESKİ', 'ESKİ KAYIT')"));
        c.exec(QStringLiteral("insert into C_MUSTERI (Musteri_Key, Adi, Ad_Soyad) values (5, 'ESKİ', 'ESKİ BEŞ')"));
        FormState s = test::regionPerson();
        test::RecordingView view;
        QVERIFY2(person::savePerson(pf.context(), c, s, view), qPrintable(pf.prompts().lastText()));
        QCOMPARE(s.personKey, 6);
        QCOMPARE(db::counterValue(c, db::Counter::Person), 6);
        QCOMPARE(db::text(personRow(c, 1), "Ad_Soyad"), QStringLiteral("ESKİ KAYIT"));
        QCOMPARE(db::text(personRow(c, 5), "Ad_Soyad"), QStringLiteral("ESKİ BEŞ"));
        QCOMPARE(db::text(personRow(c, 6), "Ad_Soyad"), QStringLiteral("ALİ YILMAZ"));
        // A free key after it is the counter's next again.
        FormState next = test::regionPerson();
        // The second person shows that the counter was really moved: it gets 7 straight away.
        next.set(QStringLiteral("Adi"), QStringLiteral("VELİ"));
        QVERIFY(person::savePerson(pf.context(), c, next, view));
        QCOMPARE(next.personKey, 7);
        // The insert is what tells the name search to index the new row.
        if (!pf.onServer())
            QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI_ARAMA_BEKLEYEN where Musteri_Key = 6")), 1);
    }

    // A style edited on a saved person goes to the first matching belt row in date order.
    void styleOfExistingBelt()
    {
        test::ProgramFolder pf;
        pf.edition().regionMode = false;
        db::Connection& c = pf.createClubDatabase();
        const qint64 key = test::addPerson(c, {{"Adi", "AHMET"}});
        // Rows 5 and 3 both match the form's belt, date and place, row 4 has an earlier date and
        // row 6 is another belt. Since the dates of 5 and 3 are equal, the lower key decides and
        // row 3 gets the style. They are inserted out of order so that insertion order cannot give
        // the same answer by chance.
        c.exec(QStringLiteral("insert into F_KUSAK (Kus_Key, Musteri_Key, Kusak_Key, Tarih, Yer, Stil) values "
                              "(5, ?, 20, '2024-02-01', 'ANKARA', ''), (3, ?, 20, '2024-02-01', 'ANKARA', ''), "
                              "(4, ?, 20, '2023-02-01', 'ANKARA', ''), (6, ?, 30, NULL, '', 'GOJU')"),
               {key, key, key, key});
        FormState s = test::clubPerson();
        s.personKey = key;
        test::apply(s, {{"E25", "SARI KUŞAK"}, {"E58", "ANKARA"}, {"M7", "01.02.2024"}, {"Stil", "SHOTOKAN"}});
        // Marks the style as edited by the user. The save clears it once the belt row is written,
        // so a later save does not write the style again.
        s.styleChanged = true;
        test::RecordingView view;
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        QCOMPARE(
            test::joined(c, QStringLiteral("select Kus_Key from F_KUSAK where Stil = 'SHOTOKAN' order by Kus_Key")),
            QStringLiteral("3"));
        QVERIFY(!s.styleChanged);
        QVERIFY(view.reloaded.contains("F_KUSAK"));
        // Each style gives its highest belt, styles in name order.
        QCOMPARE(db::text(personRow(c, key), "Stiller"), QStringLiteral("YEŞİL KUŞAK(GOJU),SARI KUŞAK(SHOTOKAN)"));
        QCOMPARE(s.field("Stiller"), QStringLiteral("YEŞİL KUŞAK(GOJU),SARI KUŞAK(SHOTOKAN)"));
    }

    // Under 052 the grade fields of a saved person list the highest grade of each group.
    void gradeSummaries052()
    {
        test::ProgramFolder pf;
        pf.edition().regionMode = false;
        pf.edition().sportCode = "052";
        db::Connection& c = pf.createClubDatabase();
        // Adds one referee grade with a group in Tip1 and one with an empty Tip1. The second
        // belongs to no group, and the summaries below do not show it.
        c.exec(
            QStringLiteral("insert into C_UYEKULLANICI (Durum_Key, Durum, tip2, Tip1) values "
                           "(40, 'BÖLGE HAKEMİ', 'H', 'BÖL'), (41, 'SERBEST HAKEM', 'H', '')"));
        const qint64 key = test::addPerson(c, {{"Adi", "AHMET"}});
        // Of these four rows E51 shows two grades. E68 shows only grades that are listed and also
        // have a number: BÖLGE HAKEMİ with B7 appears, ULUSAL HAKEM without a number does not, and
        // neither do H1 and S1, whose grades are not listed.
        c.exec(QStringLiteral("insert into F_HAKEM (Hak_Key, Musteri_Key, Durum_Key, KarNo) values "
                              "(1, ?, 20, 'H1'), (2, ?, 22, ''), (3, ?, 40, 'B7'), (4, ?, 41, 'S1')"),
               {key, key, key, key});
        FormState s = test::clubPerson();
        s.personKey = key;
        test::RecordingView view;
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        const QSqlRecord r = personRow(c, key);
        QCOMPARE(db::text(r, "E51"), QStringLiteral("BÖLGE HAKEMİ,ULUSAL HAKEM"));
        QCOMPARE(db::text(r, "E68"), QStringLiteral("BÖLGE HAKEMİ(B7)"));
        QCOMPARE(s.field("E51"), QStringLiteral("BÖLGE HAKEMİ,ULUSAL HAKEM"));
        QCOMPARE(db::text(r, "E52"), QString());

        // A new person shows its grade with the pending number; the column
        // gets the summary at the next save.
        db::setCounter(c, db::Counter::Detail, 10);
        FormState n = test::clubPerson();
        test::apply(n, {{"E51", "İL HAKEMİ"}});
        n.pickedRefereeKey = 21;
        n.refereeCertificate = {"77", ""};
        QVERIFY2(person::checkAndSave(pf.context(), c, n, view), qPrintable(pf.prompts().lastText()));
        // Form and column differ on purpose after the first save: the form already shows the
        // pending number while the row has none. The second save reads the stored referee row and
        // brings the two together.
        QCOMPARE(n.field("E68"), QStringLiteral("İL HAKEMİ(77)"));
        QCOMPARE(db::text(personRow(c, n.personKey), "E68"), QString());
        QVERIFY(person::checkAndSave(pf.context(), c, n, view));
        QCOMPARE(db::text(personRow(c, n.personKey), "E68"), QStringLiteral("İL HAKEMİ(77)"));
    }

    // The shown number is Tip1 and Tip2 of the member type, a dash and the running number: "ZV"
    // and "06" give "ZV06-1001". With both empty the dash goes too.
    void companionMemberRow_data()
    {
        QTest::addColumn<QString>("tip1");
        QTest::addColumn<QString>("tip2");
        QTest::addColumn<QString>("number");
        QTest::newRow("no prefix") << ""
                                   << ""
                                   << "1001";
        QTest::newRow("prefix") << "ZV"
                                << "06"
                                << "ZV06-1001";
    }
    // Follows one person through the companion file: the first save adds a member, the second
    // updates it, and the removal deletes it together with its photo.
    void companionMemberRow()
    {
        QFETCH(QString, tip1);
        QFETCH(QString, tip2);
        QFETCH(QString, number);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        std::unique_ptr<db::Connection> vio;
        createCompanion(pf, vio, tip1, tip2);
        FormState s = test::regionPerson();
        test::apply(
            s, {{"Semt", "GÜL SOK. 3"}, {"Cadde", "ÇANKAYA"}, {"Telefonlar", "3121234567"}, {"E63", "ALI@ORNEK.ORG"}});
        test::RecordingView view;
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        QCOMPARE(pf.prompts().texts(), QStringList{QStringLiteral("Bilgiler Kaydedildi ...!")});

        // The person's key, as text in Sokak, is the one link between the two databases, so the
        // member is looked up through it and not by name.
        const auto m =
            vio->first(QStringLiteral("select * from C_MUSTERI where Sokak = ?"), {QString::number(s.personKey)});
        QVERIFY(m);
        // 5 from the key counter plus one.
        QCOMPARE(db::integer(*m, "Musteri_Key"), 6);
        QCOMPARE(db::text(*m, "Vergi_Numarasi"), number);
        // The running number without the prefix. The number holder gets the same bare 1001, so
        // that the next number can be counted on from it.
        QCOMPARE(db::text(*m, "No"), QStringLiteral("1001"));
        QCOMPARE(db::integer(*m, "Kullanici"), 3);
        QCOMPARE(db::text(*m, "Vergi_Dairesi"), QStringLiteral("YILLIK"));
        QCOMPARE(db::text(*m, "Ad_Soyad"), QStringLiteral("ALİ YILMAZ"));
        QCOMPARE(db::text(*m, "Adres"), QStringLiteral("ATATÜRK CAD. 5 ÇANKAYA/ANKARA"));
        // Built from the form's Semt and Cadde with "(EV)" after them. Once Mahalle and No1 are
        // filled in as well, they follow after a comma with "(İŞ)".
        QCOMPARE(db::text(*m, "Semt"), QStringLiteral("GÜL SOK. 3 ÇANKAYA (EV)"));
        QCOMPARE(db::text(*m, "E10"), QStringLiteral("SPORCU"));
        QCOMPARE(db::text(*m, "E19"), QStringLiteral("ALI@ORNEK.ORG"));
        QCOMPARE(db::text(*m, "E15"), QStringLiteral("ERKEK"));
        QCOMPARE(m->value("M3").toString(), QStringLiteral("2020-01-01"));
        QCOMPARE(db::text(*m, "User"), QStringLiteral("YÖNETİCİ, 21.12.2026, 10:30"));
        QCOMPARE(db::integer(*m, "A_S"), 1);
        QCOMPARE(vio->scalar(QStringLiteral("select Vergi_Numarasi from C_MUSTERI where Musteri_Key = 1")).toString(),
                 QStringLiteral("1001"));
        QCOMPARE(vio->scalar(QStringLiteral("select sayi from C_SAYI")).toInt(), 6);

        // The next save updates the same member; work and home parts are joined.
        test::apply(s, {{"Mahalle", "SANAYİ SİTESİ"}, {"No1", "OSTİM"}, {"Adi", "VELİ"}});
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        // Number holder, walk-in member and this person; a fourth row would mean that the update
        // failed to find its member.
        QCOMPARE(vio->count(QStringLiteral("select count(*) from C_MUSTERI")), 3);
        QCOMPARE(vio->scalar(QStringLiteral("select Semt from C_MUSTERI where Musteri_Key = 6")).toString(),
                 QStringLiteral("GÜL SOK. 3 ÇANKAYA (EV), SANAYİ SİTESİ OSTİM (İŞ)"));
        QCOMPARE(vio->scalar(QStringLiteral("select Ad_Soyad from C_MUSTERI where Musteri_Key = 6")).toString(),
                 QStringLiteral("VELİ YILMAZ"));

        // Deleting the person removes the member and its photo; a member with sales stays.
        QFile photo(pf.programFile("F6.jpg"));
        QVERIFY(photo.open(QIODevice::WriteOnly));
        photo.close();
        person::ViodanSil(pf.context(), s.personKey);
        QCOMPARE(vio->count(QStringLiteral("select count(*) from C_MUSTERI where Musteri_Key = 6")), 0);
        QVERIFY(!QFile::exists(pf.programFile("F6.jpg")));
    }

    // The pending note guards the step between the club's commit and the
    // companion's. It is kept until the companion has the member, and with no
    // companion file there is nothing to guard: the save commits once.
    void pendingNoteFollowsTheCompanion_data()
    {
        QTest::addColumn<QString>("companion");
        QTest::addColumn<int>("commits");
        QTest::addColumn<int>("notesLeft");
        QTest::addColumn<int>("members");
        // Without a companion the person is the one commit. With a working one there are two: the
        // first holds the person together with the note, the second clears the note once the
        // member is written. When the companion refuses, the second never comes and the note
        // stays.
        QTest::newRow("none") << "none" << 1 << 0 << 0;
        QTest::newRow("written") << "ready" << 2 << 0 << 3;
        QTest::newRow("refusing") << "refusing" << 1 << 1 << 2;
    }
    void pendingNoteFollowsTheCompanion()
    {
        QFETCH(QString, companion);
        QFETCH(int, commits);
        QFETCH(int, notesLeft);
        QFETCH(int, members);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        std::unique_ptr<db::Connection> vio;
        if (companion != QLatin1String("none"))
            createCompanion(pf, vio);
        // Refuses new members while everything else in the companion still works, so the save
        // finds a companion that looks ready and fails only at the write.
        if (companion == QLatin1String("refusing"))
            vio->exec(
                QStringLiteral("CREATE TRIGGER dolu BEFORE INSERT ON C_MUSTERI BEGIN "
                               "SELECT RAISE(ABORT, 'disk dolu'); END"));
        FormState s = test::regionPerson();
        test::RecordingView view;
        {
            // The inner block limits the count to the save itself and takes the hook off before
            // the later statements commit.
            CommitCounter counter(c);
            // The save succeeds even when the companion refuses. The club's row is already
            // committed and the note left behind stands for the missing part.
            QVERIFY(person::checkAndSave(pf.context(), c, s, view));
            if (!c.onServer())
                QCOMPARE(counter.commits, commits);
        }
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_VIO_BEKLEYEN")), notesLeft);
        if (vio)
            QCOMPARE(vio->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), members);

        // Deleting the person: the same rule for the removal note.
        if (companion == QLatin1String("refusing"))
            vio->exec(QStringLiteral("DROP TRIGGER dolu"));
        {
            // The removal note is written inside the caller's transaction and becomes lasting with
            // its commit, so it can go together with the deletion of the person.
            db::Transaction tx(c);
            QCOMPARE(person::notePendingRemoval(pf.context(), c, s.personKey), companion != QLatin1String("none"));
            tx.commit();
        }
        // One note in the refusing case too, although the save had left one: the removal replaces
        // the person's earlier note and does not add a second.
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_VIO_BEKLEYEN")),
                 companion == QLatin1String("none") ? 0 : 1);
    }

    // Goes through the states in which the companion must be left as it is: no file, no member
    // kinds, no sales table, and a member with sales. The same person and file are used
    // throughout, so each step relies on what the one before it left.
    void companionLeftAloneWhenMissingOrNotSetUp()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        FormState s = test::regionPerson();
        test::RecordingView view;
        // No companion file: nothing happens, nothing is said.
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        QCOMPARE(pf.prompts().texts(), QStringList{QStringLiteral("Bilgiler Kaydedildi ...!")});
        // The save must not create the file by trying to open it.
        QVERIFY(!QFile::exists(pf.programFile("Vio.MDB")));

        // A companion without member kinds is not set up: no row is written.
        {
            // The block closes this connection before the save opens the file itself.
            auto vio = db::Connection::open(pf.programFile("Vio.MDB"), db::OpenMode::Create);
            db::schema::createCompanion(*vio);
            vio->exec(QStringLiteral("insert into C_MUSTERI (Musteri_Key, Vergi_Numarasi) values (1, ''), (2, '')"));
            vio->exec(QStringLiteral("insert into C_UYELIKTURU (Durum_Key, Durum) values (1, 'YILLIK')"));
        }
        pf.prompts().clear();
        QVERIFY(person::checkAndSave(pf.context(), c, s, view));
        QCOMPARE(pf.prompts().texts(), QStringList{QStringLiteral("Bilgiler Kaydedildi ...!")});
        auto vio = db::Connection::open(pf.programFile("Vio.MDB"));
        QCOMPARE(vio->count(QStringLiteral("select count(*) from C_MUSTERI")), 2);

        // A companion without the sales table is not prepared either: nothing is written.
        vio->exec(QStringLiteral("insert into C_UYEKULLANICI (Durum_Key, Durum) values (2, 'ÜYE')"));
        // Renaming hides the table without losing it, so it can be put back for the last part of
        // the test.
        vio->exec(QStringLiteral("alter table C_SATIS rename to C_SATIS_ESKI"));
        person::AktarmaVio(pf.context(), s.personKey, s.fields);
        QCOMPARE(vio->count(QStringLiteral("select count(*) from C_MUSTERI")), 2);
        vio->exec(QStringLiteral("alter table C_SATIS_ESKI rename to C_SATIS"));
        // The direct transfer gave up without a message; the one text is still that of the save.
        QCOMPARE(pf.prompts().texts(), QStringList{QStringLiteral("Bilgiler Kaydedildi ...!")});

        // A member with sales rows is kept when the person is deleted.
        vio->exec(QStringLiteral("update C_SAYI set sayi = 2"));
        person::AktarmaVio(pf.context(), s.personKey, s.fields);
        const qint64 member = vio->scalar(QStringLiteral("select Musteri_Key from C_MUSTERI where Sokak = ?"),
                                          {QString::number(s.personKey)})
                                  .toLongLong();
        QVERIFY(member > 2);
        vio->exec(QStringLiteral("insert into C_SATIS (Satis_Key, Musteri_Key) values (1, ?)"), {member});
        // The sales row would lose its member if this were deleted, so the removal leaves the
        // member in place.
        person::ViodanSil(pf.context(), s.personKey);
        QCOMPARE(vio->count(QStringLiteral("select count(*) from C_MUSTERI where Musteri_Key = ?"), {member}), 1);
    }

    // Under 052 a visa year is a season that starts on 1 October: 20.09.2012 still belongs to
    // 2011-2012, and 01.10.2012 opens 2012-2013. Seasons begin with 2011-2012, so May 2011 gives
    // plain "2011" and not "2010-2011". 049 takes the calendar year.
    void visaYear_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("visa");
        QTest::newRow("049 plain year") << "049" << QDate(2012, 9, 20) << "2012";
        QTest::newRow("052 before October") << "052" << QDate(2012, 9, 20) << "2011-2012";
        QTest::newRow("052 first of October") << "052" << QDate(2012, 10, 1) << "2012-2013";
        QTest::newRow("052 before seasons") << "052" << QDate(2011, 5, 15) << "2011";
        QTest::newRow("052 first season") << "052" << QDate(2011, 10, 1) << "2011-2012";
    }
    void visaYear()
    {
        QFETCH(QString, code);
        QFETCH(QDate, date);
        QFETCH(QString, visa);
        // The sport code is all the function gets from the edition here, so no folder or database
        // is needed.
        Edition e;
        e.sportCode = code;
        QCOMPARE(person::visaYearFor(e, date), visa);
    }

    // Changes the same licence row step by step to show where the year comes from: 2009 from
    // L_Tarih, 2010 once T_Tarih is filled, and with V_Tarih 2012-09-20 under 052 the season
    // 2011-2012.
    void licenceFromLastRow()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        FormState s = test::emptyPerson();
        // No person row with this key is inserted. The helper works from the licence rows and
        // fills the state, so the key alone is enough.
        s.personKey = 9;
        c.exec(
            QStringLiteral("insert into F_LNC (Lnc_Key, Musteri_Key, Lnc_No, L_Tarih, V_Tarih, T_Tarih) values "
                           "(3, 9, 'L-OLD', '2005-01-01', NULL, NULL), (8, 9, 'L-NEW', '2009-03-15', NULL, NULL)"));
        person::licenceFromRows(pf.edition(), c, s);
        QCOMPARE(s.field("E26"), QStringLiteral("L-NEW"));
        QCOMPARE(s.field("E67"), QStringLiteral("2009"));
        c.exec(QStringLiteral("update F_LNC set T_Tarih = '2010-06-01' where Lnc_Key = 8"));
        person::licenceFromRows(pf.edition(), c, s);
        QCOMPARE(s.field("E67"), QStringLiteral("2010"));
        pf.edition().sportCode = "052";
        c.exec(QStringLiteral("update F_LNC set V_Tarih = '2012-09-20' where Lnc_Key = 8"));
        person::licenceFromRows(pf.edition(), c, s);
        QCOMPARE(s.field("E67"), QStringLiteral("2011-2012"));
        // No rows left: both fields are emptied; nothing is stored.
        c.exec(QStringLiteral("delete from F_LNC"));
        // The fields still hold the values of the previous call, so this shows that they are
        // actively cleared and not just left unset.
        person::licenceFromRows(pf.edition(), c, s);
        QCOMPARE(s.field("E26"), QString());
        QCOMPARE(s.field("E67"), QString());
    }
};
// The Q_OBJECT class lives in a .cpp file, so moc's output has to be included below, after the
// class definition; without it the meta-object is missing at link time.
ZEP_TEST_BOTH(SaveTest)

#include "tst_save.moc"
