/*
 * Seeds two deleted persons, checks that loggedIn drops one of them and creates the bin window,
 * then clicks the entry and checks what that window shows. The open dialog holds up the click, so
 * a queued timer reads the title and row count and closes it.
 */
#include "app/ui/tmain.h"
#include "app/windows.h"
#include "core/ui/qtprompts.h"
#include "list/ui/tsilinenler.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace zep;

// The main window's entry to the recycle bin, there once the registry is open.
class RecycleBinEntryTest : public QObject {
    Q_OBJECT
private slots:
    void entryOpensTheBinAndTheLoginPurgesIt()
    {
        test::ProgramFolder pf;
        db::Connection& club = pf.createClubDatabase();
        // Deleted yesterday and 366 days ago (today is 21.12.2026).
        for (const char* when : {"2026-12-20 09:00:00", "2025-12-20 09:00:00"})
            club.exec(QStringLiteral("INSERT INTO C_SILINEN (Musteri_Key, Ad_Soyad, Silinme, Kullanici, Satirlar) "
                                     "VALUES (7, 'ALİ VELİ', ?, 'YÖNETİCİ', '{}')"),
                      {QString::fromLatin1(when)});
        QtPrompts prompts;
        app::Windows w = app::createWindows(pf.context(), prompts, pf.programFile(QStringLiteral("BASKA.EXE")));
        std::unique_ptr<app::TMain> owner(w.main);
        QVERIFY(!w.main->findChild<list::TSilinenler*>());
        w.main->loggedIn(club);
        auto* bin = w.main->findChild<list::TSilinenler*>();
        QVERIFY(bin);
        // Two rows went in, one day and 366 days old. One is left before the bin has been opened,
        // so the purge comes from the login and not from the window.
        QCOMPARE(club.count(QStringLiteral("SELECT count(*) FROM C_SILINEN")), 1);

        w.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.main));
        QPushButton* entry = w.main->binEntry();
        QVERIFY(entry);
        QVERIFY(entry->isVisibleTo(w.main));
        QCOMPARE(entry->text(), QStringLiteral("  Silinen &Kayıtlar"));

        // Optional picture: with the variable unset the step is skipped, otherwise its value is
        // the path to write and a failed save fails the test.
        const QString shot = qEnvironmentVariable("ZEP_BIN_MAIN_SCREENSHOT");
        if (!shot.isEmpty()) {
            QTest::qWait(200);
            QVERIFY(w.main->grab().save(shot));
        }

        // A grid cannot report -1, so a timer that did not run is told apart from an empty bin.
        int rows = -1;
        QString title;
        QTimer::singleShot(0, bin, [&] {
            title = bin->windowTitle();
            rows = bin->findChild<QTableWidget*>(QStringLiteral("grid"))->rowCount();
            bin->reject();
        });
        QTest::mouseClick(entry, Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("Silinen Kayıtlar"));
        QCOMPARE(rows, 1);
    }
};

ZEP_TEST(RecycleBinEntryTest)
#include "tst_recyclebinentry.moc"
