#include "app/editioncaptions.h"
#include "app/ui/tmain.h"
#include "app/windows.h"
#include "backup/ui/tyedekleme.h"
#include "core/ui/qtprompts.h"
#include "list/ui/tmusterigiris1.h"
#include "list/ui/tvizetakip.h"
#include "person/ui/tmusterigiris2.h"
#include "support/fixture.h"
#include "support/testmain.h"
#include "web/exchange.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace zep;

// The windows of the program and how they reach each other.
class WindowsTest : public QObject {
    Q_OBJECT
private slots:
    void windowsOnTheSharedConnectionArriveWithTheLogin()
    {
        test::ProgramFolder pf;
        db::Connection& club = pf.createClubDatabase();
        QtPrompts prompts;
        app::Windows w = app::createWindows(pf.context(), prompts, pf.programFile(QStringLiteral("BASKA.EXE")));
        std::unique_ptr<app::TMain> owner(w.main);

        // Before the login: the backup window exists (its folder is fixed now),
        // the person list does not, since there is no connection yet.
        QVERIFY(w.backup);
        QVERIFY(w.main->openBackup);
        QVERIFY(!w.main->openPersonList);
        QVERIFY(!w.main->findChild<list::TMusteriGiris1*>());

        // The show step applies the edition captions before the login.
        w.main->logic().applyEditionCaptions(app::EditionCaptions::of(pf.edition()));
        w.main->loggedIn(club);

        QVERIFY(w.main->openPersonList);
        auto* list = w.main->findChild<list::TMusteriGiris1*>();
        QVERIFY(list);
        QVERIFY(w.main->findChild<person::TMusteriGiris2*>());
        auto* exam = list->findChild<QPushButton*>(QStringLiteral("examButton"));
        QVERIFY(exam);
        QCOMPARE(exam->text(), QStringLiteral("Kuşak İ&mtihanı"));

        // The club-name check drives the list's exam button.
        web::Exchange& exchange = w.main->logic().exchange();
        exchange.clubList().setFromPage(QStringLiteral("LISTE FIRST\n000012;ANKARA BASKA BIR SPOR KULUBU"),
                                        QStringLiteral("21.12.2026"));
        exchange.checkClubName(QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"), QStringLiteral("ANKARA"));
        QVERIFY(!exam->isEnabled());
        exchange.clubList().setFromPage(QStringLiteral("LISTE FIRST\n000012;ANKARA ZORVAN GENÇLİK SPOR KULÜBÜ"),
                                        QStringLiteral("21.12.2026"));
        exchange.checkClubName(QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"), QStringLiteral("ANKARA"));
        QVERIFY(exam->isEnabled());

        // A second call does not make the windows again.
        w.main->loggedIn(club);
        QCOMPARE(w.main->findChildren<list::TMusteriGiris1*>().size(), 1);
    }

    // Once the registry is open the main window says how many persons need a
    // visa, and counts again when the visa watch closes.
    void visaLapsesShownOnceLoggedIn()
    {
        test::ProgramFolder pf;
        db::Connection& club = pf.createClubDatabase();
        const QVariantMap lapsed{{"E26", "06-1"}, {"E67", 2025}, {"Tip", 1}};
        for (const char* n : {"ALİ VELİ", "CAN DEMİR"}) {
            QVariantMap m = lapsed;
            m.insert(QStringLiteral("Ad_Soyad"), QString::fromUtf8(n));
            test::addPerson(club, m);
        }
        test::addPerson(club, {{"Ad_Soyad", "EMRE KAYA"}, {"E26", "06-2"}, {"E67", 2026}, {"Tip", 1}});
        QtPrompts prompts;
        app::Windows w = app::createWindows(pf.context(), prompts, pf.programFile(QStringLiteral("BASKA.EXE")));
        std::unique_ptr<app::TMain> owner(w.main);
        w.main->loggedIn(club);
        w.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.main));
        QTRY_VERIFY(w.main->visaNotice()->isVisibleTo(w.main));
        QCOMPARE(w.main->visaNotice()->text(), QStringLiteral("  2 kişinin vizesi eksik"));
        QVERIFY(w.main->visaEntry()->isVisibleTo(w.main));
        QVERIFY(w.main->openVisaWatch);
        auto* visas = w.main->findChild<list::TVizeTakip*>();
        QVERIFY(visas);

        club.exec(QStringLiteral("update C_MUSTERI set E67 = 2026"));
        QTimer::singleShot(0, visas, [visas] { visas->reject(); });
        w.main->openVisaWatch();
        QVERIFY(!w.main->visaNotice()->isVisibleTo(w.main));
    }
};

ZEP_TEST(WindowsTest)
#include "tst_windows.moc"
