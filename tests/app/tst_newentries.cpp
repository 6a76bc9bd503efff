/*
 * Takes the windows from createWindows through one login and checks two main window entries before
 * and after it. Each click returns only once the dialog it opened has closed, so a timer queued
 * beforehand reads the dialog and rejects it, and the values it read are compared after the click.
 */
#include "app/ui/tmain.h"
#include "app/windows.h"
#include "core/ui/qtprompts.h"
#include "dashboard/ui/tgeneldurum.h"
#include "sheets/ui/texcelaktar.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace zep;

// The main window's entries to the spreadsheet import and the dashboard,
// there once the registry is open, each one click (or its Alt key) away.
class NewEntriesTest : public QObject {
    Q_OBJECT
private slots:
    void entriesOpenTheirWindows()
    {
        test::ProgramFolder pf;
        db::Connection& club = pf.createClubDatabase();
        test::addPerson(club, {{"Adi", "ALİ"}, {"Tip", 1}});
        QtPrompts prompts;
        app::Windows w = app::createWindows(pf.context(), prompts, pf.programFile(QStringLiteral("BASKA.EXE")));
        // Declared after pf and prompts, so the main window is deleted before the connection and
        // the prompts it was given.
        std::unique_ptr<app::TMain> owner(w.main);
        QVERIFY(!w.main->findChild<sheets::TExcelAktar*>());
        w.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.main));
        QVERIFY(!w.main->importEntry()->isVisibleTo(w.main));
        QVERIFY(!w.main->dashboardEntry()->isVisibleTo(w.main));
        w.main->loggedIn(club);
        QVERIFY(w.main->importEntry()->isVisibleTo(w.main));
        QVERIFY(w.main->dashboardEntry()->isVisibleTo(w.main));
        QCOMPARE(w.main->importEntry()->shortcut(), QKeySequence(Qt::ALT | Qt::Key_E));
        QCOMPARE(w.main->dashboardEntry()->shortcut(), QKeySequence(Qt::ALT | Qt::Key_G));

        auto* import = w.main->findChild<sheets::TExcelAktar*>();
        QVERIFY(import);
        QString title;
        // Even with no delay this waits for an event loop, so it first runs inside the open
        // dialog, while the local it captures by reference is still alive.
        QTimer::singleShot(0, import, [&] {
            title = import->windowTitle();
            import->reject();
        });
        QTest::mouseClick(w.main->importEntry(), Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("Excel'den Aktar"));

        auto* dashboard = w.main->findChild<dashboard::TGenelDurum*>();
        QVERIFY(dashboard);
        QString persons;
        QTimer::singleShot(0, dashboard, [&] {
            persons = dashboard->findChild<QLabel*>(QStringLiteral("persons"))->text();
            dashboard->reject();
        });
        QTest::mouseClick(w.main->dashboardEntry(), Qt::LeftButton);
        // Matching the brackets around the number keeps a count such as 11 or 21 from passing for
        // the one person added above.
        QVERIFY2(persons.contains(QStringLiteral(">1<")), qPrintable(persons));
    }
};

ZEP_TEST(NewEntriesTest)
#include "tst_newentries.moc"
