/*
 * Checks the rules of the detail grids without a form, straight on DetailGrid and the addStyle
 * function. A ClubPerson gives each test its database, program context, person state and a view
 * that records what it is told. The usual path is to open the grid for the person, insert a row,
 * set its cells and post it, then compare the table, the grid's rows, the prompts and the person
 * fields derived from the rows. The grid and the test share the person state, so a stored or
 * removed row shows at once in fields such as M8 or E73. Answers to questions are given before the
 * call that asks them.
 */
#include "core/dates.h"
#include "data/keys.h"
#include "detailfixture.h"
#include "person/details/detailgrid.h"
#include "person/details/messages.h"
#include "support/testmain.h"

#include <QTest>

using namespace zep;
using person::details::DetailGrid;
using person::details::Grid;

namespace {

// Fills the cells of a new row, column by column (by field name), and stores it.
bool addRow(DetailGrid& g, const QVariantMap& values)
{
    // False can mean a closed or read-only grid, a refused cell or a refused post. Nothing is
    // cancelled here, so a row that the grid keeps in edit is still there for the caller to
    // inspect or correct.
    const int row = g.insert();
    if (row < 0)
        return false;
    // A QVariantMap is walked in key order, so cells are set alphabetically by field name and not
    // in the order the test wrote them.
    for (auto it = values.begin(); it != values.end(); ++it)
        if (!g.setValue(row, g.columnIndex(it.key()), it.value()))
            return false;
    return g.post();
}

}  // namespace

// Each test makes its own ClubPerson, so rows, counters and prompts do not carry over. Where a
// method has a twin ending in _data, Qt Test runs the test once for each row the twin adds.
class DetailGridRules : public QObject {
    Q_OBJECT
private slots:
    // The grids' lists read in name order are in Turkish order; the grades keep their key order.
    void choicesInTurkishOrder_data()
    {
        // The grid travels as an int, which QFETCH can read without a registered metatype, and is
        // cast back to Grid in the test.
        QTest::addColumn<int>("grid");
        QTest::addColumn<QString>("field");
        QTest::newRow("licence regions") << int(Grid::Licences) << "Bolge_Key";
        QTest::newRow("licence clubs") << int(Grid::Licences) << "Klup_Key";
        QTest::newRow("achievement branches") << int(Grid::Achievements) << "Durum_Key";
        QTest::newRow("achievement clubs") << int(Grid::Achievements) << "Kulup";
    }
    void choicesInTurkishOrder()
    {
        QFETCH(int, grid);
        QFETCH(QString, field);
        test::ClubPerson p;
        const QStringList order = {"ÇANKIRI SPOR", "DENİZLİ SPOR", "IĞDIR SPOR", "İZMİR SPOR",   "ÖDEMİŞ SPOR",
                                   "PAZAR SPOR",   "ŞIRNAK SPOR",  "TOKAT SPOR", "ÜSKÜDAR SPOR", "VAN SPOR"};
        for (int i = 0; i < order.size(); ++i) {
            // Names go in backwards: VAN SPOR gets key 500 and ÇANKIRI SPOR key 509. A list read
            // in key order would therefore come out reversed and fail.
            const QString n = order.at(order.size() - 1 - i);
            // The same names go into three lookup tables, so one test body serves all four data
            // rows whichever table their list is read from.
            p.c->exec(QStringLiteral("INSERT INTO C_UYELIKTURU (Durum_Key, Durum) VALUES (?, ?)"), {500 + i, n});
            p.c->exec(QStringLiteral("INSERT INTO C_BRANS (Durum_Key, Durum) VALUES (?, ?)"), {500 + i, n});
            p.c->exec(QStringLiteral("INSERT INTO C_UYELIKSURESI (Durum_Key, Durum) VALUES (?, ?)"), {500 + i, n});
        }
        DetailGrid g(p.ctx(), *p.c, p.s, p.view, Grid(grid));
        g.open(p.s.personKey);
        QStringList names;
        // The fixture's database has entries of its own in these lists, so only the ten names
        // added here are compared.
        for (const person::details::Choice& ch : g.choices(g.columnIndex(field)))
            if (order.contains(ch.name))
                names << ch.name;
        QCOMPARE(names, order);
    }

    // One coach grade may be held once per person. The test covers both ways to break this: a new
    // row with a grade already held, and a stored row changed to one.
    void repeatedCoachGradeRefused()
    {
        test::ClubPerson p;
        DetailGrid g(p.ctx(), *p.c, p.s, p.view, Grid::Coach);
        g.open(p.s.personKey);
        QVERIFY(addRow(g, {{QStringLiteral("Durum_Key"), 11}, {QStringLiteral("Yer"), QStringLiteral("ankara")}}));
        QCOMPARE(g.rowCount(), 1);
        QCOMPARE(g.display(0, 0), QStringLiteral("ANTRENÖR"));
        QCOMPARE(g.display(0, 1), QStringLiteral("ANKARA"));  // upper-cased as typed

        // A new row with the same grade: refused, and the new row is gone.
        const int row = g.insert();
        QVERIFY(g.setValue(row, 0, 11));
        QVERIFY(!g.post());
        QCOMPARE(p.prompts().lastText(), person::details::kDuplicateCoach);
        QCOMPARE(g.rowCount(), 1);
        // An edit row of -1 means that no row is in edit: the refused row was dropped, not kept
        // for correction as an incomplete row is.
        QCOMPARE(g.editRow(), -1);
        QCOMPARE(p.count(QStringLiteral("F_ANT")), 1);

        // An existing row changed to a grade held by another row goes back to
        // its stored values.
        QVERIFY(addRow(g, {{QStringLiteral("Durum_Key"), 12}}));
        const int second = g.rowOfKey(g.key(g.rowCount() - 1));
        // The second row holds grade 12 and the first 11, so this change would make 11 appear
        // twice.
        QVERIFY(g.setValue(second, 0, 11));
        QVERIFY(!g.post());
        // The refusal undoes the edit in the grid too: both the cell and the table read 12, not
        // the 11 just set.
        QCOMPARE(g.value(second, 0).toLongLong(), 12);
        QCOMPARE(
            p.c->scalar(QStringLiteral("SELECT Durum_Key FROM F_ANT WHERE Ant_Key = ?"), {g.key(second)}).toLongLong(),
            12);
    }

    // Whether a referee grade may repeat depends on the sport code: 049 refuses the second row,
    // 028 stores it.
    void repeatedRefereeGrade_data()
    {
        QTest::addColumn<QString>("sportCode");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("049") << QStringLiteral("049") << false;
        QTest::newRow("028") << QStringLiteral("028") << true;
    }
    void repeatedRefereeGrade()
    {
        QFETCH(QString, sportCode);
        QFETCH(bool, accepted);
        test::ClubPerson p;
        // The sport code is set before the grid is built, so it applies however early the grid
        // reads it.
        p.pf.edition().sportCode = sportCode;
        DetailGrid g(p.ctx(), *p.c, p.s, p.view, Grid::Referee);
        g.open(p.s.personKey);
        QVERIFY(addRow(g, {{QStringLiteral("Durum_Key"), 21}}));
        QCOMPARE(addRow(g, {{QStringLiteral("Durum_Key"), 21}}), accepted);
        // With 028 both rows stay, giving 2; with 049 the refused one is gone from grid and table,
        // giving 1.
        QCOMPARE(p.count(QStringLiteral("F_HAKEM")), accepted ? 2 : 1);
        QCOMPARE(g.rowCount(), accepted ? 2 : 1);
        if (!accepted)
            QCOMPARE(p.prompts().lastText(), person::details::kDuplicateReferee);
    }

    // A refused row stays in edit with what was typed, and nothing is stored.
    void testsBeforeStoring_data()
    {
        // Each data row leaves out something its grid requires and fills in other cells, so the
        // refusal can be traced to the gap.
        QTest::addColumn<int>("grid");
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QString>("message");
        const QString incomplete = person::details::kIncomplete;
        QTest::newRow("belt not chosen") << int(Grid::Belts) << QVariantMap{{"Yer", "ANKARA"}} << incomplete;
        QTest::newRow("coach grade not chosen") << int(Grid::Coach) << QVariantMap{{"Yer", "ANKARA"}} << incomplete;
        QTest::newRow("seminar without date")
            << int(Grid::Seminars) << QVariantMap{{"Seminer", "HAKEM SEMİNERİ"}} << incomplete;
        QTest::newRow("seminar without name")
            << int(Grid::Seminars) << QVariantMap{{"Tarih", "01.03.2024"}} << incomplete;
        QTest::newRow("achievement without branch")
            << int(Grid::Achievements) << QVariantMap{{"Turnuva_Key", 2}} << incomplete;
        // This grid asks for a gym or a coach and has its own message. An empty text counts as
        // missing; a gym alone is enough, as gymAndCoachFromLastRow shows.
        QTest::newRow("gym and coach empty")
            << int(Grid::GymCoach) << QVariantMap{{"Gorev", ""}} << person::details::kIncompleteGym;
        QTest::newRow("licence without region")
            << int(Grid::Licences) << QVariantMap{{"Lnc_No", "123"}, {"Klup_Key", 2}, {"L_Tarih", "15.03.2009"}}
            << incomplete;
        QTest::newRow("licence without date")
            << int(Grid::Licences) << QVariantMap{{"Lnc_No", "123"}, {"Klup_Key", 2}, {"Bolge_Key", 6}} << incomplete;
    }
    void testsBeforeStoring()
    {
        QFETCH(int, grid);
        QFETCH(QVariantMap, values);
        QFETCH(QString, message);
        test::ClubPerson p;
        DetailGrid g(p.ctx(), *p.c, p.s, p.view, Grid(grid));
        g.open(p.s.personKey);
        QVERIFY(!addRow(g, values));
        // Comparing the whole list proves that exactly one message was shown, even if more than
        // one cell is empty.
        QCOMPARE(p.prompts().texts(), QStringList{message});
        // The grid was empty before, so the refused row is row 0 and is still the one in edit.
        QCOMPARE(g.editRow(), 0);
        QCOMPARE(p.count(g.table()), 0);
        // Keys are numbers and the other cells text, so both sides are compared as strings. The
        // typed values must survive the refusal, or the user would have to enter the row again.
        for (auto it = values.begin(); it != values.end(); ++it)
            QCOMPARE(g.value(0, it.key()).toString(), it.value().toString());
    }

    // Under 052 the "No" of a career row is its visa year.
    void visaYearInCareerGrid052()
    {
        test::ClubPerson p;
        p.pf.edition().sportCode = QStringLiteral("052");
        // Coach and referee rows share the visa year rule, so the same steps run on both with a
        // grade from each one's list: 11 for coaches, 21 for referees.
        for (Grid grid : {Grid::Coach, Grid::Referee}) {
            DetailGrid g(p.ctx(), *p.c, p.s, p.view, grid);
            g.open(p.s.personKey);
            const int no = g.columnIndex(QStringLiteral("KarNo"));
            const qint64 grade = grid == Grid::Coach ? 11 : 21;
            // The slash is what makes this value wrong: 2011/2012 is refused, while 2011-2012
            // passes below.
            QVERIFY(!addRow(
                g, {{QStringLiteral("Durum_Key"), grade}, {QStringLiteral("KarNo"), QStringLiteral("2011/2012")}}));
            QCOMPARE(p.prompts().lastText(), person::details::kWrongVisaYear);
            // The refused row is still in edit, so correcting this one cell and posting again
            // stores it. The count of 1 shows that no second row was made.
            QVERIFY(g.setValue(g.editRow(), no, QStringLiteral("2011-2012")));
            QVERIFY(g.post());
            QCOMPARE(p.count(g.table()), 1);
        }
    }

    // M8 shows the date of the last seminar in date order. It has to follow both additions and
    // removals, and goes back to the empty mask when no seminar is left.
    void seminarDateFollowsLastRow()
    {
        test::ClubPerson p;
        DetailGrid g(p.ctx(), *p.c, p.s, p.view, Grid::Seminars);
        g.open(p.s.personKey);
        QVERIFY(addRow(g, {{QStringLiteral("Seminer"), QStringLiteral("B SEMİNERİ")},
                           {QStringLiteral("Tarih"), QStringLiteral("01.05.2024")}}));
        // The later entry has the earlier date, typed without leading zeros. It must sort before
        // the May row and be stored as 2024-03-01.
        QVERIFY(addRow(g, {{QStringLiteral("Seminer"), QStringLiteral("A SEMİNERİ")},
                           {QStringLiteral("Tarih"), QStringLiteral("1.3.2024")}}));
        // Date order: the May seminar is the last row.
        QCOMPARE(p.s.field(QStringLiteral("M8")), QStringLiteral("01.05.2024"));
        QCOMPARE(g.display(0, 0), QStringLiteral("A SEMİNERİ"));
        QCOMPARE(p.c->scalar(QStringLiteral("SELECT Tarih FROM F_SEM WHERE Seminer = 'A SEMİNERİ'")).toString(),
                 QStringLiteral("2024-03-01"));

        // The additions may already have raised this count, so the removal is measured against its
        // value now.
        const int before = p.view.fieldsChangedCount;
        p.prompts().answer(true);
        QVERIFY(g.remove(1));
        QCOMPARE(p.prompts().lastText(), QStringLiteral("B SEMİNERİ Silinecektir. Eminmisiniz ...?"));
        // The question has No as its default, so confirming without reading does not delete the
        // row.
        QVERIFY(p.prompts().shown().last().asked.noByDefault);
        // With the May row gone, the March seminar is last, and M8 falls back to its date in full
        // form: 01.03.2024, not 1.3.2024 as typed.
        QCOMPARE(p.s.field(QStringLiteral("M8")), QStringLiteral("01.03.2024"));
        QVERIFY(p.view.fieldsChangedCount > before);

        // "Hayır" keeps the row.
        p.prompts().answer(false);
        // A declined question makes remove return false and leaves the row in the table.
        QVERIFY(!g.remove(0));
        QCOMPARE(p.count(QStringLiteral("F_SEM")), 1);

        p.prompts().answer(true);
        QVERIFY(g.remove(0));
        // Without rows the field holds the empty date mask, not an empty string, so code that
        // tests for no date must compare with the mask.
        QCOMPARE(p.s.field(QStringLiteral("M8")), dates::kEmptyMask);
        QCOMPARE(p.count(QStringLiteral("F_SEM")), 0);
    }

    // E73 takes its text from the Gorev of the last row that is a penalty. Other results do not
    // count, and removing a penalty brings back the one before it.
    void penaltyStatusFromLaterPenalty()
    {
        test::ClubPerson p;
        DetailGrid g(p.ctx(), *p.c, p.s, p.view, Grid::Achievements);
        g.open(p.s.personKey);
        QVERIFY(addRow(g, {{QStringLiteral("Turnuva_Key"), 1},
                           {QStringLiteral("Durum_Key"), 1},
                           {QStringLiteral("Gorev"), QStringLiteral("uyarı")}}));
        // Typed text is upper-cased by Turkish rules: the dotless ı of uyarı becomes I.
        QCOMPARE(p.s.field(QStringLiteral("E73")), QStringLiteral("UYARI"));
        QVERIFY(addRow(g, {{QStringLiteral("Turnuva_Key"), 1},
                           {QStringLiteral("Durum_Key"), 1},
                           {QStringLiteral("Gorev"), QStringLiteral("KINAMA")}}));
        // A later result that is no penalty does not change it.
        QVERIFY(addRow(g, {{QStringLiteral("Turnuva_Key"), 2},
                           {QStringLiteral("Durum_Key"), 3},
                           {QStringLiteral("Derece"), QStringLiteral("1")},
                           {QStringLiteral("Gorev"), QStringLiteral("FİNAL")}}));
        QCOMPARE(p.s.field(QStringLiteral("E73")), QStringLiteral("KINAMA"));
        QCOMPARE(g.display(2, 0), QStringLiteral("TÜRKİYE ŞAMPİYONASI /ANKARA"));
        // The flag marks an achievement being added; once the row is stored it must be down again.
        QVERIFY(!p.s.newAchievement);

        p.prompts().answer(true);
        // Row 1 is the later penalty, KINAMA. Removing it leaves UYARI as the last one, although
        // the FİNAL row still comes after it.
        QVERIFY(g.remove(1));
        QCOMPARE(p.prompts().lastText(), QStringLiteral("CEZA /- Silinecektir. Eminmisiniz ...?"));
        QCOMPARE(p.s.field(QStringLiteral("E73")), QStringLiteral("UYARI"));
        p.prompts().answer(true);
        QVERIFY(g.remove(0));
        // One row is left, but it is no penalty, so the field is emptied.
        QCOMPARE(p.s.field(QStringLiteral("E73")), QString());
    }

    // The last row supplies both the gym in E49 and the coach in E48, as a pair.
    void gymAndCoachFromLastRow()
    {
        test::ClubPerson p;
        DetailGrid g(p.ctx(), *p.c, p.s, p.view, Grid::GymCoach);
        g.open(p.s.personKey);
        QVERIFY(addRow(g, {{QStringLiteral("Gorev"), QStringLiteral("ESKİ SALON")}}));
        QVERIFY(addRow(g, {{QStringLiteral("Gorev"), QStringLiteral("YENİ SALON")},
                           {QStringLiteral("Antrenor"), QStringLiteral("VELİ ER")}}));
        QCOMPARE(p.s.field(QStringLiteral("E49")), QStringLiteral("YENİ SALON"));
        QCOMPARE(p.s.field(QStringLiteral("E48")), QStringLiteral("VELİ ER"));
        p.prompts().answer(true);
        QVERIFY(g.remove(1));
        QCOMPARE(p.s.field(QStringLiteral("E49")), QStringLiteral("ESKİ SALON"));
        // The remaining row has no coach, so E48 is emptied. Keeping VELİ ER here would pair a
        // coach with the wrong gym.
        QCOMPARE(p.s.field(QStringLiteral("E48")), QString());
    }

    // The licence row feeds two person fields: its number goes to E26 and the year of its date to
    // E67, so 15.03.2009 gives 2009.
    void licenceRowsGiveLicenceNumber()
    {
        test::ClubPerson p;
        DetailGrid g(p.ctx(), *p.c, p.s, p.view, Grid::Licences);
        g.open(p.s.personKey);
        QVERIFY(addRow(g, {{QStringLiteral("Lnc_No"), QStringLiteral("06-77")},
                           {QStringLiteral("Klup_Key"), 2},
                           {QStringLiteral("Bolge_Key"), 6},
                           {QStringLiteral("L_Tarih"), QStringLiteral("15.03.2009")}}));
        // The cells hold the keys 2 and 6; display turns them into the names of the club and the
        // region.
        QCOMPARE(g.display(0, 1), QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"));
        QCOMPARE(g.display(0, 2), QStringLiteral("ANKARA"));
        QCOMPARE(p.s.field(QStringLiteral("E26")), QStringLiteral("06-77"));
        QCOMPARE(p.s.field(QStringLiteral("E67")), QStringLiteral("2009"));
        p.prompts().answer(true);
        QVERIFY(g.remove(0));
        QCOMPARE(p.prompts().lastText(), QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ Silinecektir. Eminmisiniz ...?"));
        // When the last licence is removed, both derived fields are cleared, so the person does
        // not keep the number of a deleted licence.
        QCOMPARE(p.s.field(QStringLiteral("E26")), QString());
        QCOMPARE(p.s.field(QStringLiteral("E67")), QString());
    }

    void licenceGridNeedsAdmin()
    {
        test::ClubPerson p;
        // The row is written by SQL because a user without admin rights cannot add one through the
        // grid.
        p.c->exec(QStringLiteral("INSERT INTO F_LNC (Lnc_Key, Musteri_Key, Lnc_No, Klup_Key, Bolge_Key, L_Tarih) "
                                 "VALUES (5, ?, '1', 2, 6, '2009-03-15')"),
                  {p.s.personKey});
        p.pf.session().admin = false;
        DetailGrid g(p.ctx(), *p.c, p.s, p.view, Grid::Licences);
        g.open(p.s.personKey);
        QCOMPARE(g.rowCount(), 1);  // shown
        // Without admin rights the licence grid is read-only: it opens and shows its rows, but
        // insert, setValue and remove each refuse.
        QVERIFY(!g.editable());
        QCOMPARE(g.insert(), -1);
        QVERIFY(!g.setValue(0, 0, QStringLiteral("2")));
        QVERIFY(!g.remove(0));
        // The refusals are silent. In particular, remove asks no question whose answer it could
        // not act on.
        QVERIFY(p.prompts().shown().isEmpty());
        QCOMPARE(p.c->scalar(QStringLiteral("SELECT Lnc_No FROM F_LNC")).toString(), QStringLiteral("1"));
    }

    void deleteOnEmptyInsertRowDoesNothing()
    {
        test::ClubPerson p;
        DetailGrid g(p.ctx(), *p.c, p.s, p.view, Grid::Seminars);
        g.open(p.s.personKey);
        // Creating a row takes a number from this counter, so an unchanged value later shows that
        // the delete did not create one.
        const qint64 counter = db::counterValue(*p.c, db::Counter::Detail);
        QCOMPARE(g.rowCount(), 0);
        // Row 0 is the grid's empty insert row: no key, no question.
        QVERIFY(!g.remove(0));
        QVERIFY(p.prompts().shown().isEmpty());
        QCOMPARE(db::counterValue(*p.c, db::Counter::Detail), counter);
        // The count is still zero from the start, so neither opening the grid nor the delete
        // reported a field change.
        QCOMPARE(p.view.fieldsChangedCount, 0);
    }

    // The key is taken when the row is created; typing into the empty insert
    // row creates one, and a cancelled row leaves its number unused.
    void newRowKeysFromCounter()
    {
        test::ClubPerson p;
        // The counter holds the last number given. From 40, the first row gets 41; cancelling does
        // not give it back, so the next gets 42.
        db::setCounter(*p.c, db::Counter::Detail, 40);
        DetailGrid g(p.ctx(), *p.c, p.s, p.view, Grid::Belts);
        g.open(p.s.personKey);
        // There is no insert call: setting a cell in row 0 of an empty grid creates the row
        // itself.
        QVERIFY(g.setValue(0, 0, 80));
        QCOMPARE(g.key(0), 41);
        // A new row carries its person's key from the start, before it is posted.
        QCOMPARE(g.value(0, QStringLiteral("Musteri_Key")).toLongLong(), p.s.personKey);
        g.cancel();
        QCOMPARE(g.rowCount(), 0);
        QVERIFY(addRow(g, {{QStringLiteral("Kusak_Key"), 80}}));
        QCOMPARE(g.key(0), 42);
        QCOMPARE(db::counterValue(*p.c, db::Counter::Detail), 42);
    }

    // A value that cannot be read as its column's type is refused when the cell is set, well
    // before post.
    void unreadableValuesRefused()
    {
        test::ClubPerson p;
        DetailGrid g(p.ctx(), *p.c, p.s, p.view, Grid::Achievements);
        g.open(p.s.personKey);
        const int row = g.insert();
        // 31 February has the form of a date but does not exist, so a check of the pattern alone
        // would let it through.
        QVERIFY(!g.setValue(row, g.columnIndex(QStringLiteral("Tarih")), QStringLiteral("31.02.2024")));
        QCOMPARE(p.prompts().lastText(), person::details::kWrongDate);
        QVERIFY(!g.setValue(row, g.columnIndex(QStringLiteral("Derece")), QStringLiteral("1A")));
        // The refused 1A leaves the cell null; its leading digit is not kept as a 1.
        QVERIFY(g.value(row, QStringLiteral("Derece")).isNull());
    }

    // In region mode the seminar grid and the gym and coach grid open, and the other five in this
    // list stay closed even for a saved person.
    void gridsOfRegionMode()
    {
        test::ClubPerson p;
        p.pf.edition().regionMode = true;
        for (Grid grid : {Grid::Belts, Grid::Coach, Grid::Referee, Grid::Seminars, Grid::Achievements, Grid::GymCoach,
                          Grid::Licences}) {
            DetailGrid g(p.ctx(), *p.c, p.s, p.view, grid);
            g.open(p.s.personKey);
            QCOMPARE(g.isOpen(), grid == Grid::Seminars || grid == Grid::GymCoach);
            // A new person's grids are closed in every mode.
            g.open(0);
            // The same grid object is opened again with key 0, so a grid that was open has to
            // close, not keep the last person's rows. A closed grid answers insert with -1.
            QVERIFY(!g.isOpen());
            QCOMPARE(g.insert(), -1);
        }
    }

    // Under 052 a new achievement takes the club from E16 and the partner from E25 and E58, so
    // neither has to be typed in the grid.
    void partnerOnNewAchievement052()
    {
        test::ClubPerson p;
        p.pf.edition().sportCode = QStringLiteral("052");
        const qint64 partner = test::addPerson(*p.c, {{QStringLiteral("Adi"), QStringLiteral("AYŞE")},
                                                      {QStringLiteral("Soyadi"), QStringLiteral("ER")},
                                                      {QStringLiteral("Vergi_Numarasi"), QStringLiteral("0000007")}});
        p.s.set(QStringLiteral("E25"), QStringLiteral("AYŞE ER"));
        p.s.set(QStringLiteral("E58"), QStringLiteral("0000007"));
        p.s.set(QStringLiteral("E16"), QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"));
        DetailGrid g(p.ctx(), *p.c, p.s, p.view, Grid::Achievements);
        g.open(p.s.personKey);
        const int row = g.insert();
        // The flag goes up on insert and must come down once the row is stored.
        QVERIFY(p.s.newAchievement);
        QCOMPARE(g.value(row, QStringLiteral("Kulup")).toString(), QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"));
        QVERIFY(g.setValue(row, 0, 2));
        QVERIFY(g.setValue(row, 1, 3));
        // Any text is accepted in this cell at first; post is what refuses it. The number is
        // written with a decimal comma, as in 12,5.
        QVERIFY(g.setValue(row, g.columnIndex(QStringLiteral("Odul")), QStringLiteral("puan")));
        QVERIFY(!g.post());
        QCOMPARE(p.prompts().lastText(), person::details::kWrongPoints);
        QVERIFY(g.setValue(row, g.columnIndex(QStringLiteral("Odul")), QStringLiteral("12,5")));
        QVERIFY(g.post());
        QVERIFY(!p.s.newAchievement);
        const auto stored =
            p.c->first(QStringLiteral("SELECT Gorev, Derece1 FROM F_DER WHERE Musteri_Key = ?"), {p.s.personKey});
        QVERIFY(stored);
        // The test set neither of these columns. Gorev holds the partner's name, and Derece1 the
        // key of the partner's own record.
        QCOMPARE(db::text(*stored, QStringLiteral("Gorev")), QStringLiteral("AYŞE ER"));
        QCOMPARE(db::integer(*stored, QStringLiteral("Derece1")), partner);
    }

    void styleAddingNeedsSavedPerson()
    {
        // The false argument gives a person who is not saved yet. A belt row would have no person
        // to belong to, so addStyle must refuse before it asks anything.
        test::ClubPerson p(false);
        person::details::addStyle(p.ctx(), *p.c, p.s, p.view);
        QCOMPARE(p.prompts().texts(), QStringList{person::details::kStyleNeedsSave});
        QVERIFY(p.prompts().gradeRequests().isEmpty());
        QVERIFY(!p.s.styleAdding);
    }

    void styleAddingWritesOneBeltRow()
    {
        test::ClubPerson p;
        p.c->exec(QStringLiteral("INSERT INTO STIL (Stil_Key, Stil) VALUES (1, 'ITF'), (2, 'WT')"));
        // The form's belt, place and style all differ from the answer given below, so a mix-up
        // between the two would show in the stored row or in the form.
        p.s.set(QStringLiteral("E25"), QStringLiteral("2.DAN"));
        p.s.set(QStringLiteral("E58"), QStringLiteral("ANKARA"));
        p.s.set(QStringLiteral("Stil"), QStringLiteral("ITF"));
        GradeAnswer a;
        a.confirmed = true;
        a.belt = QStringLiteral("1.DAN");
        a.beltKey = 80;
        a.place = QStringLiteral("İZMİR");
        a.date = QStringLiteral("10.10.2020");
        a.number = QStringLiteral("77");
        // The question's last field is captioned Stil here, so this member of the answer carries
        // the chosen style.
        a.last = QStringLiteral("WT");
        // The answer must be waiting before addStyle runs, because the question is asked and
        // answered inside that call.
        p.prompts().answerGrade(a);
        person::details::addStyle(p.ctx(), *p.c, p.s, p.view);
        QCOMPARE(p.prompts().gradeRequests().size(), 1);
        const GradeRequest r = p.prompts().gradeRequests().first();
        QVERIFY(r.showBelt);
        QCOMPARE(r.prompt, QStringLiteral("Lütfen Kuşak ve Stil ile ilgili aşağıdaki bilgileri giriniz."));
        // The form's style, ITF, is not offered as a default: the style being added has to be
        // chosen.
        QVERIFY(r.last.isEmpty());
        QCOMPARE(r.lastCaption, QStringLiteral("Stil"));
        // The flag must be down again once adding has ended, whether it was refused, as in the
        // test above, or completed, as here.
        QVERIFY(!p.s.styleAdding);
        // The form's own belt stays as it was.
        QCOMPARE(p.s.field(QStringLiteral("E58")), QStringLiteral("ANKARA"));
        QCOMPARE(p.s.field(QStringLiteral("Stil")), QStringLiteral("ITF"));
        const auto row =
            p.c->first(QStringLiteral("SELECT Kusak_Key, Stil, Yer, Tarih, KarNo FROM F_KUSAK WHERE Musteri_Key = ?"),
                       {p.s.personKey});
        QVERIFY(row);
        QCOMPARE(db::integer(*row, QStringLiteral("Kusak_Key")), 80);
        QCOMPARE(db::text(*row, QStringLiteral("Stil")), QStringLiteral("WT"));
        QCOMPARE(db::text(*row, QStringLiteral("Yer")), QStringLiteral("İZMİR"));
        QCOMPARE(db::date(*row, QStringLiteral("Tarih")), QStringLiteral("10.10.2020"));
        QCOMPARE(p.count(QStringLiteral("F_KUSAK")), 1);
        // The row was written past any open grid, so the view is told to reload the belt table,
        // once and no other table.
        QCOMPARE(p.view.reloaded, QStringList{QStringLiteral("F_KUSAK")});
    }

    // Under 028 the belt choice starts at key 75 and a number is proposed.
    void styleAdding028()
    {
        test::ClubPerson p;
        p.pf.edition().sportCode = QStringLiteral("028");
        p.c->exec(QStringLiteral("INSERT INTO STIL (Stil_Key, Stil) VALUES (1, 'ITF')"));
        // One number is readable and the other is the text YOK. The proposal must be 314, so YOK
        // is passed over although its row has the higher key and belt.
        p.c->exec(QStringLiteral("INSERT INTO F_KUSAK (Kus_Key, Musteri_Key, Kusak_Key, KarNo) VALUES (3, ?, 80, "
                                 "'314'), (4, ?, 90, 'YOK')"),
                  {p.s.personKey, p.s.personKey});
        // An answer left at its defaults is not a confirmation, so the belt count stays at 2.
        p.prompts().answerGrade(GradeAnswer{});
        person::details::addStyle(p.ctx(), *p.c, p.s, p.view);
        // With value(0) an empty list yields a default request, so the checks below fail normally
        // instead of reading out of range.
        const GradeRequest r = p.prompts().gradeRequests().value(0);
        QCOMPARE(r.firstBeltKey, 75);
        QCOMPARE(r.number, QStringLiteral("314"));
        QCOMPARE(p.count(QStringLiteral("F_KUSAK")), 2);

        // Sport code 052 has no "Stil Ekle".
        p.pf.edition().sportCode = QStringLiteral("052");
        person::details::addStyle(p.ctx(), *p.c, p.s, p.view);
        // The count is still 1 from the 028 call, so under 052 addStyle returned without asking.
        QCOMPARE(p.prompts().gradeRequests().size(), 1);
    }

    void beltCellClickMarksChanged()
    {
        test::ClubPerson p;
        DetailGrid belts(p.ctx(), *p.c, p.s, p.view, Grid::Belts);
        DetailGrid seminars(p.ctx(), *p.c, p.s, p.view, Grid::Seminars);
        // Both grids share one person state, so the seminar grid must be clicked first; after the
        // belt click the flag would already be set and prove nothing.
        seminars.cellClicked();
        QVERIFY(!p.s.changed);
        belts.cellClicked();
        QVERIFY(p.s.changed);
    }

    // A database failure while a row is stored shows a message and keeps
    // the counters and rows as they were; the row stays in edit.
    void databaseErrorLeavesNothing()
    {
        test::ClubPerson p;
        DetailGrid g(p.ctx(), *p.c, p.s, p.view, Grid::GymCoach);
        g.open(p.s.personKey);
        const int row = g.insert();
        QVERIFY(g.setValue(row, 0, QStringLiteral("SALON")));
        // The refusal is set up after the row was created and filled, so it is the storing in post
        // that fails.
        test::refuse(*p.c, QStringLiteral("refuse"), QStringLiteral("BEFORE INSERT ON F_GOR"), QStringLiteral("dolu"));
        // The row already took its number on insert. Reading the counter here checks that the
        // failed post leaves it unchanged.
        const qint64 counter = db::counterValue(*p.c, db::Counter::Detail);
        QVERIFY(!g.post());
        QCOMPARE(p.prompts().lastKind(), MessageKind::Error);
        QVERIFY(p.prompts().lastText().startsWith(QStringLiteral("Bilgiler kaydedilemedi")));
        // The row is still in edit, so the user can try to store it again without retyping.
        QCOMPARE(g.editRow(), row);
        QCOMPARE(p.count(QStringLiteral("F_GOR")), 0);
        QCOMPARE(db::counterValue(*p.c, db::Counter::Detail), counter);
        // Derived fields follow stored rows, so the gym name of a row that failed to store must
        // not reach E49.
        QVERIFY(p.s.field(QStringLiteral("E49")).isEmpty());
    }
};

ZEP_TEST_BOTH(DetailGridRules)
#include "tst_grids.moc"
