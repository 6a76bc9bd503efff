/*
 * Checks the detail grids inside the real person form, so that the form's wiring is tested along
 * with the grid logic. Each test builds a club database and a form, gets the grids through
 * gridsOf, sets the person key and shows the form; the grids open or stay closed through the form,
 * as no test opens one itself. Results are read from each grid's logic object, from the form's
 * fields and from the recorded prompts.
 */
#include "data/reference.h"
#include "detailfixture.h"
#include "person/details/messages.h"
#include "person/ui/details/detailgrids.h"
#include "person/ui/details/install.h"
#include "person/ui/tmusterigiris2.h"
#include "support/testmain.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace zep;
using person::details::Grid;

namespace {
// The form's grids: the ones the form installed itself, else installed here.
person::ui::DetailGrids* gridsOf(test::ProgramFolder& pf, db::Connection& c, person::TMusteriGiris2& w)
{
    // Looking for an installed set first keeps one form from ending up with two sets of grids.
    if (auto* g = w.findChild<person::ui::DetailGrids*>())
        return g;
    return person::ui::installDetailGrids(pf.context(), c, w);
}
}  // namespace

// The grids inside the real person record form, wired through its hooks.
class GridsInPersonForm : public QObject {
    Q_OBJECT
private slots:
    void savedPersonShowsRows()
    {
        test::ProgramFolder pf;
        // Region mode closes the licence grid, which this test expects to be open, so it is
        // switched off before the form is built.
        pf.edition().regionMode = false;
        db::Connection& c = pf.createClubDatabase();
        const qint64 key = test::addPerson(c, {{"Adi", "AHMET"}, {"Soyadi", "KAYA"}});
        // The row goes in by SQL before the form exists, so the count of 1 below shows that the
        // grid read it from the table.
        c.exec(QStringLiteral("INSERT INTO F_SEM (Sem_Key, Musteri_Key, Seminer, Tarih) VALUES (5, ?, 'S', "
                              "'2024-01-01')"),
               {key});
        person::TMusteriGiris2 w(pf.context(), c);
        // The grids must be in place before setPersonKey, because that call is what leads them to
        // open for the person.
        person::ui::DetailGrids* grids = gridsOf(pf, c, w);
        w.setPersonKey(key);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        person::ui::DetailGridWidget* seminars = grids->grid(Grid::Seminars);
        QCOMPARE(seminars->parentWidget()->objectName(), QStringLiteral("gridSeminars"));
        QVERIFY(seminars->logic().isOpen());
        QCOMPARE(seminars->logic().rowCount(), 1);
        QVERIFY(grids->grid(Grid::Licences)->logic().isOpen());

        // A seminar added in the grid shows its date as "Seminer Tar".
        const int row = seminars->logic().insert();
        QVERIFY(seminars->logic().setValue(row, 0, QStringLiteral("YENİ")));
        QVERIFY(seminars->logic().setValue(row, 1, QStringLiteral("02.02.2025")));
        QVERIFY(seminars->postEdit());
        // M8 follows the last seminar in date order: 02.02.2025 comes after the stored 2024-01-01,
        // so the new row supplies it.
        QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("M8"))->displayText(), QStringLiteral("02.02.2025"));
    }

    // "..." adds a club; the achievements grid offers it at once.
    void newClubReachesAchievements()
    {
        test::ProgramFolder pf;
        pf.edition().regionMode = false;
        db::Connection& c = pf.createClubDatabase();
        const qint64 key = test::addPerson(c, {{"Adi", "AHMET"}, {"Soyadi", "KAYA"}});
        person::TMusteriGiris2 w(pf.context(), c);
        person::ui::DetailGrids* grids = gridsOf(pf, c, w);
        w.setPersonKey(key);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The hook stands in for entering a club by hand: it writes one straight to the database,
        // so the click needs no further input.
        w.onNewClub = [&] { db::addClub(c, QStringLiteral("YENİ SPOR KULÜBÜ"), QStringLiteral("ANKARA")); };
        auto clubNames = [&] {
            const auto& g = grids->grid(Grid::Achievements)->logic();
            QStringList out;
            for (const person::details::Choice& ch : g.choices(g.columnIndex(QStringLiteral("Kulup"))))
                out << ch.name;
            return out;
        };
        // Reading the list once before the click matters: it shows the name was absent, so finding
        // it afterwards proves the open grid renewed its choices.
        QVERIFY(!clubNames().contains(QStringLiteral("YENİ SPOR KULÜBÜ")));
        w.findChild<QPushButton*>(QStringLiteral("YeniKlup"))->click();
        QVERIFY(clubNames().contains(QStringLiteral("YENİ SPOR KULÜBÜ")));
    }

    void newPersonHasClosedGrids()
    {
        test::ProgramFolder pf;
        pf.edition().regionMode = false;
        db::Connection& c = pf.createClubDatabase();
        // With a style on record, an empty style table cannot be the reason for the refusal below.
        c.exec(QStringLiteral("INSERT INTO STIL (Stil_Key, Stil) VALUES (1, 'ITF')"));
        person::TMusteriGiris2 w(pf.context(), c);
        person::ui::DetailGrids* grids = gridsOf(pf, c, w);
        // Key 0 is a person not yet stored, so there is no key that detail rows could belong to.
        w.setPersonKey(0);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (Grid g : {Grid::Belts, Grid::Seminars, Grid::Licences})
            QVERIFY(!grids->grid(g)->logic().isOpen());
        w.addStyleButton()->click();
        QCOMPARE(pf.prompts().lastText(), person::details::kStyleNeedsSave);
        // The refusal comes before the belt question, so no grade request is recorded.
        QVERIFY(pf.prompts().gradeRequests().isEmpty());
    }
};

ZEP_TEST_BOTH(GridsInPersonForm)
#include "tst_formgrids.moc"
