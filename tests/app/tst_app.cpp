#include "app/formats.h"
#include "app/mainlogic.h"
#include "app/programfile.h"
#include "app/translations.h"
#include "app/ui/splash.h"
#include "app/ui/tmain.h"
#include "core/ui/busyanimation.h"
#include "core/ui/qtprompts.h"
#include "data/reference.h"
#include "login/texts.h"
#include "login/ui/tklupgiris2.h"
#include "login/ui/tsifre.h"
#include "support/fixture.h"
#include "support/httpserver.h"
#include "support/pictures.h"
#include "support/testmain.h"
#include "support/typing.h"
#include "web/clubwebname.h"
#include "web/ui/pagebrowser.h"
#include "web/update.h"

#include <sodium.h>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QResource>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

using namespace zep;
using test::typeText;

namespace {

// The installed program file of the test's program folder.
QString installProgramFile(test::ProgramFolder& pf, const QString& name = QStringLiteral("ZEP.EXE"))
{
    const QString path = pf.programFile(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("ELF");
    return path;
}

const QString kClubList = QStringLiteral(
    "KULUP LISTESI FIRST<br>\n"
    "000012;ANKARA ZORVAN GENÇLİK SPOR KULÜBÜ<br>\n"
    "000034;RİZE YENİ ZORVAN SPOR KULÜBÜ<br>\n");

// Answers the modal windows as a person at the screen would, each time one is on top.
class Driver : public QObject {
public:
    std::function<void(QWidget*)> onModal;
    explicit Driver(QObject* parent = nullptr) : QObject(parent)
    {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* m = QApplication::activeModalWidget();
            if (m && m->isVisible() && onModal)
                onModal(m);
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

// Counts how often a window is shown.
class ShowCounter : public QObject {
public:
    int shows = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

}  // namespace

class StartTest : public QObject {
    Q_OBJECT
private slots:
    void programFile()
    {
        test::ProgramFolder pf;
        const QString installed = installProgramFile(pf);
        QVERIFY(app::runsFromProgramFile(installed, pf.volumes()));
        // Elsewhere, even under the same name: the wrong folder.
        QFile::copy(installed, pf.drive(u'D') + QStringLiteral("/ZEP.EXE"));
        QVERIFY(!app::runsFromProgramFile(pf.drive(u'D') + QStringLiteral("/ZEP.EXE"), pf.volumes()));
        // Through a link the program is still its installed file.
        const QString link = pf.drive(u'D') + QStringLiteral("/zep-link");
        QVERIFY(QFile::link(installed, link));
        QVERIFY(app::runsFromProgramFile(link, pf.volumes()));
        // No installed file at all.
        QFile::remove(installed);
        QVERIFY(!app::runsFromProgramFile(link, pf.volumes()));
    }

    void programFileInLowerCase()
    {
        // The installed file written in small letters is still C:\CO\TRN_PROG\ZEP.EXE.
        test::ProgramFolder pf;
        const QString installed = installProgramFile(pf, QStringLiteral("zep.exe"));
        QVERIFY(app::runsFromProgramFile(installed, pf.volumes()));
    }

    void dateLineWhateverTheLocale()
    {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(app::dateLine(QDate(2026, 1, 5)), QStringLiteral("Tarih : 05.01.2026"));
        app::applyProgramFormats();
        QCOMPARE(app::dateLine(QDate(2026, 12, 21)), QStringLiteral("Tarih : 21.12.2026"));
        QLocale::setDefault(saved);
    }

    // The splash shows its prepared picture, which must stay the drawing (a
    // changed drawing needs the picture made again: ZEP_PICTURES_OUT, see
    // splash.qrc), whole, in the screen's centre, borderless and on top. The
    // picture was drawn on the machine that made it: its letters come out a
    // little differently where other fonts or font settings are installed, so
    // it is held to the drawing within a share of its pixels, and the window is
    // held to the picture it paints.
    void splashPicture()
    {
        app::Splash splash;
        const QImage drawn = app::drawSplashPicture().toImage();
        if (test::writePreparedPicture(QStringLiteral("splash.rgb32"), drawn, QImage::Format_RGB32))
            QSKIP("picture written");
        // Stored as it is painted from; a packed or resized one would be drawn again at each start.
        const QResource resource(QStringLiteral(":/app/splash.rgb32"));
        QVERIFY(resource.isValid());
        QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
        QCOMPARE(resource.size(), qint64(app::kSplashSize.width()) * app::kSplashSize.height() * 4);
        const QImage picture = splash.picture().toImage();
        QCOMPARE(picture.size(), app::kSplashSize);
        const int off = test::differingPixels(picture, drawn);
        QVERIFY2(off < picture.width() * picture.height() / 100, qPrintable(QString::number(off)));
        QCOMPARE(picture.pixelColor(1, 1), QColor(0xf2, 0xc9, 0x4c));
        QCOMPARE(picture.pixelColor(260, 80), QColor(0xd1, 0x2c, 0x2d));
        QVERIFY(splash.flags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(splash.flags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(splash.geometry().center(), splash.screen()->geometry().center());
        // Painted on the screen as it shows, and again when exposed anew.
        splash.showNow();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        for (int round = 0; round < 2; ++round) {
            const QImage shown =
                splash.screen()->grabWindow(splash.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(shown.size(), app::kSplashSize);
            const int wrong = test::differingPixels(shown, picture, 8);
            QVERIFY2(wrong == 0, qPrintable(QString::number(wrong)));
            splash.hide();
            splash.showNow();
            QVERIFY(QTest::qWaitForWindowExposed(&splash));
        }
    }

    void qtSpeaksTurkish()
    {
        QVERIFY(app::loadQtTranslations(*QCoreApplication::instance()));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("İptal"));
        QVERIFY(QCoreApplication::translate("QPlatformTheme", "&Yes").contains(QStringLiteral("Evet")));
    }

    void showStepRequests_data()
    {
        QTest::addColumn<bool>("clubIdentity");
        QTest::addColumn<QString>("accessCode");
        QTest::newRow("club identity record") << true << "";
        QTest::newRow("with an access code") << true << "K7";
        QTest::newRow("no club identity record") << false << "";
    }
    void showStepRequests()
    {
        QFETCH(bool, clubIdentity);
        QFETCH(QString, accessCode);
        test::HttpServer site;
        QVERIFY(site.start());
        site.setHandler([](const test::HttpServer::Request&) {
            test::HttpServer::Response r;
            r.body = test::HttpServer::htmlPage(QStringLiteral("BOŞ"), QString());
            return r;
        });
        site.setPage(QStringLiteral("/db/klfile.asp"), QStringLiteral("21.12.2026"), kClubList);
        test::ProgramFolder pf;
        pf.installSettings().setValue(QStringLiteral("site/049"), site.base());
        db::Connection& c = pf.createClubDatabase(true, clubIdentity);
        c.exec(QStringLiteral("UPDATE C_UYELIKSURESI SET E2 = ?, E3 = '0815', E4 = 'DAMGA' WHERE Durum_Key = 1"),
               {accessCode});

        app::MainLogic logic(pf.context());
        int resultsRequests = 0;
        logic.requestResults = [&] { ++resultsRequests; };
        QList<app::EditionCaptions> captions;
        logic.applyEditionCaptions = [&](const app::EditionCaptions& e) { captions << e; };
        int updates = 0;
        QStringList handed;
        logic.handlers.update = [&](web::PageView& v) {
            QCOMPARE(v.title(), QStringLiteral("BOŞ"));
            ++updates;
            handed << QStringLiteral("update");
        };
        logic.handlers.records = [&](web::PageView& v) {
            QCOMPARE(v.title(), QStringLiteral("BOŞ"));
            handed << QStringLiteral("records");
        };
        QSignalSpy updateArrived(&logic.updatePage(), &web::PageView::pageComplete);
        QSignalSpy recordsArrived(&logic.recordsPage(), &web::PageView::pageComplete);
        QVERIFY(logic.creationStep(installProgramFile(pf)));
        // The update page is in before the show step asks for the records page.
        QTRY_COMPARE(updateArrived.size(), 1);
        logic.beforeLogin();
        QCOMPARE(logic.exchange().recordsStamp, QStringLiteral("DAMGA"));
        QCOMPARE(logic.exchange().federationClubKey, QStringLiteral("0815"));
        QCOMPARE(logic.exchange().accessCode, accessCode);
        QCOMPARE(resultsRequests, 1);
        QCOMPARE(captions.size(), 1);
        QCOMPARE(captions.first().examButton, QStringLiteral("Kuşak İmtihanı"));
        QCOMPARE(captions.first().registryBodySize, QStringLiteral(" Zorvan Beden No"));

        QVERIFY(site.waitForRequests(clubIdentity ? 3 : 2));
        QTRY_VERIFY(logic.exchange().clubList().arrived());
        if (clubIdentity)
            QTRY_COMPARE(recordsArrived.size(), 1);
        // The pages that speak to the person wait for the login window; the
        // club list (silent) did not.
        QVERIFY(logic.holdsPages());
        QVERIFY(handed.isEmpty());
        logic.loginWindowReady();
        QVERIFY(!logic.holdsPages());
        QCOMPARE(updates, 1);
        QCOMPARE(handed, clubIdentity ? (QStringList{QStringLiteral("update"), QStringLiteral("records")})
                                      : QStringList{QStringLiteral("update")});
        QCOMPARE(logic.exchange().clubListDate(), QStringLiteral("21.12.2026"));
        QCOMPARE(site.requestsFor(QStringLiteral("/destek/update.asp")).size(), 1);
        QCOMPARE(site.requestsFor(QStringLiteral("/db/klfile.asp")).size(), 1);
        const QString records =
            QStringLiteral("/db/") +
            web::clubWebName(QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"), QStringLiteral("ANKARA"), accessCode) +
            QStringLiteral(".asp");
        QCOMPARE(site.requestsFor(records).size(), clubIdentity ? 1 : 0);
        QTest::qWait(100);
        QCOMPARE(site.requests().size(), clubIdentity ? 3 : 2);
        if (clubIdentity) {
            QCOMPARE(logic.exchange().clubName, QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ"));
            QVERIFY(!logic.exchange().noticeShown());
        } else {
            // The list arrived after the show step's check: the empty name does not match.
            QVERIFY(logic.exchange().noticeShown());
            QCOMPARE(logic.exchange().noticeText(), web::kNoticeNameEmpty);
        }
        QCOMPARE(logic.afterLogin(), QStringLiteral("Tarih : 21.12.2026"));
        QCOMPARE(logic.exchange().sportCode, QStringLiteral("049"));
        QCOMPARE(logic.exchange().sportName, QStringLiteral("ZORVAN"));

        // Once the window is there a page goes on as it comes.
        logic.updatePage().navigate(site.url(QStringLiteral("/destek/update.asp")));
        QTRY_COMPARE(updates, 2);
        // A second word from the login window hands nothing on twice.
        logic.loginWindowReady();
        QCOMPARE(updates, 2);
    }

    // The show step's reads run on another thread from the creation step on;
    // a file that is missing, not a database, or cut short is met there as it
    // was met at the show step: nothing read, no records page, no results
    // request, no message (the login reports the file), and the club-name
    // check and the captions still follow.
    void showStepReadFailures_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("present");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("not a database") << QByteArray("bu bir veritabanı değil", 24).repeated(300) << true;
        QTest::newRow("header only") << QByteArray("SQLite format 3\0", 16) << true;
    }
    void showStepReadFailures()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, present);
        test::ProgramFolder pf;
        pf.installSettings().setValue(QStringLiteral("site/049"), QStringLiteral("http://127.0.0.1:9"));
        if (present) {
            QFile f(pf.host(fixed::kClubDatabase));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        app::MainLogic logic(pf.context());
        int resultsRequests = 0;
        logic.requestResults = [&] { ++resultsRequests; };
        int captions = 0;
        logic.applyEditionCaptions = [&](const app::EditionCaptions&) { ++captions; };
        QVERIFY(logic.creationStep(installProgramFile(pf)));
        logic.beforeLogin();
        QCOMPARE(resultsRequests, 0);
        QCOMPARE(captions, 1);
        QVERIFY(logic.exchange().recordsStamp.isEmpty());
        QVERIFY(logic.exchange().clubName.isEmpty());
        QCOMPARE(logic.recordsPage().address(), QUrl());
        QVERIFY(pf.prompts().texts().isEmpty());
        // The name check ran with the empty name: the notice waits for the club list.
        QVERIFY(!logic.exchange().noticeShown());
    }

    // The identity line names the club of a club installation; at the office,
    // whose registry holds every club, it names the office from its link row.
    void identityLineNamesTheInstallation_data()
    {
        QTest::addColumn<QString>("office");  // role/federationOffice; empty: not set
        QTest::addColumn<QString>("linkName");
        QTest::addColumn<QString>("line");
        const QString club = QStringLiteral("Kulüp : ZORVAN GENÇLİK SPOR KULÜBÜ  —  ANKARA");
        QTest::newRow("club installation") << ""
                                           << "MERKEZ BÜRO" << club;
        QTest::newRow("office off") << "false"
                                    << "MERKEZ BÜRO" << club;
        QTest::newRow("office") << "true"
                                << "MERKEZ BÜRO"
                                << "Federasyon Bürosu : MERKEZ BÜRO";
        QTest::newRow("office, link row unnamed") << "true"
                                                  << ""
                                                  << "Federasyon Bürosu";
    }
    void identityLineNamesTheInstallation()
    {
        QFETCH(QString, office);
        QFETCH(QString, linkName);
        QFETCH(QString, line);
        test::ProgramFolder pf;
        pf.installSettings().setValue(QStringLiteral("site/049"), QStringLiteral("http://127.0.0.1:9"));
        if (!office.isEmpty())
            pf.installSettings().setValue(QStringLiteral("role/federationOffice"), office);
        db::Connection& c = pf.createClubDatabase();
        db::addClub(c, QStringLiteral("ANKARA BAŞKA SPOR KULÜBÜ"), QStringLiteral("ANKARA"), QString());
        c.exec(QStringLiteral("UPDATE C_UYELIKSURESI SET Durum = ? WHERE Durum_Key = 1"), {linkName});
        app::MainLogic logic(pf.context());
        logic.requestResults = [] {};
        logic.beforeLogin();
        QCOMPARE(logic.identityLine(), line);
    }

    void wrongFolderRequestsNothing()
    {
        test::HttpServer site;
        QVERIFY(site.start());
        test::ProgramFolder pf;
        pf.installSettings().setValue(QStringLiteral("site/049"), site.base());
        pf.createClubDatabase();
        installProgramFile(pf);
        app::MainLogic logic(pf.context());
        QVERIFY(!logic.creationStep(pf.drive(u'D') + QStringLiteral("/ZEP.EXE")));
        QVERIFY(logic.exchange().wrongFolder);
        QTest::qWait(200);
        QVERIFY(site.requests().isEmpty());
    }
};

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void newClubOpensTheClubIdentityWindowOnce()
    {
        test::HttpServer site;
        QVERIFY(site.start());
        site.setPage(QStringLiteral("/db/klfile.asp"), QStringLiteral("21.12.2026"), kClubList);
        test::ProgramFolder pf;
        pf.installSettings().setValue(QStringLiteral("site/049"), site.base());
        db::Connection& c = pf.createClubDatabase(true, false);
        db::addUser(c, QStringLiteral("YÖNETİCİ"), QStringLiteral("1234"), 1);
        test::addPerson(c, {{"Adi", "ALİ"}, {"Soyadi", "KAYA"}});
        pf.session() = Session{};
        pf.edition().regionMode = false;

        app::TMain main(pf.context());
        int quits = 0;
        main.quitProgram = [&] { ++quits; };
        auto* loginWindow = new login::TSifre(pf.context(), &main);
        auto* club = new login::TKlupGiris2(pf.context(), main.logic().exchange(), &main);
        main.setLogin(loginWindow);
        main.setClubIdentity(club);
        int connected = 0;
        main.loggedIn = [&](db::Connection& shared) {
            QCOMPARE(&shared, loginWindow->logic().connection());
            ++connected;
        };
        main.creationStep(installProgramFile(pf));

        ShowCounter clubShows;
        club->installEventFilter(&clubShows);
        int clubOpenings = 0;
        bool listArrivedDuringLogin = false;
        Driver driver;
        driver.onModal = [&](QWidget* m) {
            if (m == loginWindow) {
                // The club list page comes while the login is open; the users
                // are offered once the window's open step has run.
                if (!main.logic().exchange().clubList().arrived() || !loginWindow->opened())
                    return;
                listArrivedDuringLogin = true;
                auto* pw = loginWindow->findChild<QLineEdit*>(QStringLiteral("password"));
                QTest::keyClicks(pw, QStringLiteral("1234"));
                loginWindow->findChild<QPushButton*>(QStringLiteral("enter"))->click();
            } else if (m == club) {
                if (club->property("driven").toBool())
                    return;
                club->setProperty("driven", true);
                ++clubOpenings;
                // Before a save "Kapat" is refused.
                club->findChild<QPushButton*>(QStringLiteral("close"))->click();
                QVERIFY(club->isVisible());
                // A club number and the region, then the label looks the name up.
                QTest::keyClicks(club->field(login::ClubField::Name), QStringLiteral("34"));
                auto* regions = club->findChild<QListWidget*>(QStringLiteral("regions"));
                const auto rize = regions->findItems(QStringLiteral("RİZE"), Qt::MatchExactly);
                QCOMPARE(rize.size(), 1);
                regions->setCurrentItem(rize.first());
                emit regions->itemClicked(rize.first());
                QTest::mouseClick(club->findChild<QLabel*>(QStringLiteral("nameLabel")), Qt::LeftButton);
                QCOMPARE(club->field(login::ClubField::Name)->text(), QStringLiteral("YENİ ZORVAN SPOR KULÜBÜ"));
                typeText(club->field(login::ClubField::Person), QStringLiteral("mehmet öz"));
                club->findChild<QPushButton*>(QStringLiteral("save"))->click();
                club->findChild<QPushButton*>(QStringLiteral("close"))->click();
            }
        };

        QTimer::singleShot(0, &main, &app::TMain::start);
        QTRY_VERIFY_WITH_TIMEOUT(main.isVisible(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(clubOpenings, 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!club->isVisible(), 10000);
        QVERIFY(listArrivedDuringLogin);
        QCOMPARE(connected, 1);
        QVERIFY(!main.ended());
        QCOMPARE(quits, 0);
        QVERIFY(pf.session().loggedIn);
        QVERIFY(pf.session().admin);
        QVERIFY(pf.edition().regionMode);
        QVERIFY(pf.prompts().texts().contains(login::texts::kSaveFirst));
        QVERIFY(pf.prompts().texts().contains(login::texts::kSaved));
        QCOMPARE(main.findChild<QLabel*>(QStringLiteral("dateBox"))->text(), QStringLiteral("Tarih : 21.12.2026"));

        const auto row = c.first(QStringLiteral("SELECT * FROM C_UYELIKSURESI WHERE Durum_Key > 1"));
        QVERIFY(row);
        QCOMPARE(db::text(*row, "Durum"), QStringLiteral("YENİ ZORVAN SPOR KULÜBÜ"));
        QCOMPARE(db::text(*row, "E1"), QStringLiteral("RİZE"));
        QCOMPARE(db::text(*row, "Ad_Soyad"), QStringLiteral("MEHMET ÖZ"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT E16 FROM C_MUSTERI")).toString(),
                 QStringLiteral("YENİ ZORVAN SPOR KULÜBÜ"));

        // Modal windows and messages opening and closing over the main window
        // do not bring the club identity window back.
        for (int i = 0; i < 2; ++i) {
            QDialog over(&main);
            QTimer::singleShot(100, &over, &QDialog::accept);
            over.exec();
            QTest::qWait(150);
        }
        main.activateWindow();
        QTest::qWait(200);
        QCOMPARE(clubShows.shows, 1);
        QCOMPARE(clubOpenings, 1);
        QVERIFY(!club->isVisible());

        // The hints of the controls go to the status line.
        QStatusTipEvent tip(QStringLiteral("Programdan Çıkış"));
        QApplication::sendEvent(main.findChild<QToolBar*>(QStringLiteral("toolBar")), &tip);
        QCOMPARE(main.statusBar()->currentMessage(), QStringLiteral("Programdan Çıkış"));

        // The club identity label opens the same window to edit the record.
        int edits = 0;
        driver.onModal = [&](QWidget* m) {
            if (m != club || club->property("edited").toBool())
                return;
            club->setProperty("edited", true);
            ++edits;
            QCOMPARE(club->logic()->mode(), login::ClubIdentity::Mode::EditExisting);
            QCOMPARE(club->field(login::ClubField::Name)->text(), QStringLiteral("YENİ ZORVAN SPOR KULÜBÜ"));
            club->findChild<QPushButton*>(QStringLiteral("close"))->click();
        };
        QTest::mouseDClick(main.findChild<QLabel*>(QStringLiteral("clubIdentityLabel")), Qt::LeftButton);
        QCOMPARE(edits, 1);
        QCOMPARE(clubShows.shows, 2);
        QVERIFY(!club->isVisible());
    }

    // The update page's announcement waits for the person at the screen: a
    // box that opened before the modal login would sit under it, out of reach
    // until the login ends. With real boxes, the page answered at once by a
    // local site, either before the login window shows or while it is open:
    // the box opens over the login window, as its child, once the window is
    // there and has offered its users.
    void personPagesAnswerOverTheLoginWindow_data()
    {
        QTest::addColumn<bool>("beforeLogin");
        QTest::newRow("page in before the login window shows") << true;
        QTest::newRow("page in while the login window is open") << false;
    }
    void personPagesAnswerOverTheLoginWindow()
    {
        QFETCH(bool, beforeLogin);
        test::HttpServer site;
        QVERIFY(site.start());
        site.setHandler([](const test::HttpServer::Request&) {
            test::HttpServer::Response r;
            r.body = test::HttpServer::htmlPage(QStringLiteral("BOŞ"), QString());
            return r;
        });
        // The installed file has 3 bytes: a size of 999 announces a new program.
        const QString announce = QStringLiteral("KODX999");
        site.setPage(QStringLiteral("/destek/update.asp"), beforeLogin ? announce : QStringLiteral("BOŞ"), QString());
        test::ProgramFolder pf;
        pf.installSettings().setValue(QStringLiteral("site/049"), site.base());
        // A key to trust, so that the update gets as far as its announcement
        // whatever it checks first.
        QVERIFY(sodium_init() >= 0);
        unsigned char pk[crypto_sign_PUBLICKEYBYTES];
        unsigned char sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        pf.installSettings().setValue(
            web::kUpdateKeySetting,
            QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(pk), sizeof pk).toHex()));
        db::addUser(pf.createClubDatabase(), QStringLiteral("YÖNETİCİ"), QStringLiteral("1234"), 1);
        pf.session() = Session{};
        QtPrompts boxes;
        Context context{boxes,        pf.clock(),        pf.edition(),        pf.session(),
                        pf.volumes(), pf.userSettings(), pf.installSettings()};

        app::TMain main(context);
        boxes.setParentWindow(&main);
        main.logic().exchange().timing = {0, 2000, 20000};
        int quits = 0;
        main.quitProgram = [&] { ++quits; };
        auto* loginWindow = new login::TSifre(context, &main);
        main.setLogin(loginWindow);

        struct Box {
            QString text;
            QWidget* parent = nullptr;
            bool visible = false;
            bool overLogin = false;
            bool loginShown = false;
            bool loginOpened = false;
        };
        QList<Box> seen;
        bool asked = false;
        Driver driver;
        driver.onModal = [&](QWidget* m) {
            if (auto* box = qobject_cast<QMessageBox*>(m)) {
                const QWindow* w = box->windowHandle();
                seen.append({box->text(), box->parentWidget(), box->isVisible(),
                             w && loginWindow->windowHandle() && w->transientParent() == loginWindow->windowHandle(),
                             loginWindow->isVisible(), loginWindow->opened()});
                box->button(QMessageBox::Ok)->click();
                return;
            }
            if (m != loginWindow || !loginWindow->opened())
                return;
            if (!beforeLogin && !asked) {
                asked = true;
                site.setPage(QStringLiteral("/destek/update.asp"), announce, QString());
                main.logic().updatePage().navigate(site.url(QStringLiteral("/destek/update.asp")));
                return;
            }
            // The update has run its course (its download fails): leave.
            if (!seen.isEmpty() && !main.animation()->running())
                loginWindow->findChild<QPushButton*>(QStringLiteral("exit"))->click();
        };

        QSignalSpy updateArrived(&main.logic().updatePage(), &web::PageView::pageComplete);
        main.creationStep(installProgramFile(pf));
        QTRY_COMPARE(updateArrived.size(), 1);
        QCOMPARE(main.logic().updatePage().title(), beforeLogin ? announce : QStringLiteral("BOŞ"));
        // Arrived with no window to carry a box: nothing is shown yet.
        QTest::qWait(100);
        QVERIFY(seen.isEmpty());
        QVERIFY(!main.logic().exchange().updateRunning);

        QTimer::singleShot(0, &main, &app::TMain::start);
        QTRY_VERIFY_WITH_TIMEOUT(main.ended(), 20000);
        QCOMPARE(quits, 1);
        QVERIFY(main.logic().exchange().updateRunning);
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.first().text, web::texts::kUpdateAnnounce);
        for (const Box& b : seen) {
            QCOMPARE(b.parent, loginWindow);
            QVERIFY(b.visible);
            QVERIFY(b.overLogin);
            QVERIFY(b.loginShown);
            QVERIFY(b.loginOpened);
        }
    }

    void loginEndsTheProgram_data()
    {
        QTest::addColumn<bool>("database");
        QTest::addColumn<bool>("wrongFolder");
        QTest::newRow("database missing") << false << false;
        QTest::newRow("Çıkış") << true << false;
        QTest::newRow("wrong folder") << true << true;
    }
    void loginEndsTheProgram()
    {
        QFETCH(bool, database);
        QFETCH(bool, wrongFolder);
        test::ProgramFolder pf;
        pf.installSettings().setValue(QStringLiteral("site/049"), QStringLiteral("http://127.0.0.1:9"));
        if (database) {
            db::addUser(pf.createClubDatabase(), QStringLiteral("YÖNETİCİ"), QStringLiteral("1234"), 1);
        }
        pf.session() = Session{};
        app::TMain main(pf.context());
        int quits = 0;
        main.quitProgram = [&] { ++quits; };
        auto* loginWindow = new login::TSifre(pf.context(), &main);
        main.setLogin(loginWindow);
        const QString installed = installProgramFile(pf);
        main.creationStep(wrongFolder ? pf.drive(u'D') + QStringLiteral("/ZEP.EXE") : installed);

        bool enterEnabled = true;
        QString notice;
        Driver driver;
        driver.onModal = [&](QWidget* m) {
            if (m != loginWindow || !loginWindow->opened())
                return;
            enterEnabled = loginWindow->enterButton()->isEnabled();
            notice = loginWindow->notice()->text();
            loginWindow->findChild<QPushButton*>(QStringLiteral("exit"))->click();
        };
        main.start();
        QVERIFY(main.ended());
        QCOMPARE(quits, 1);
        QVERIFY(!main.isVisible());
        QVERIFY(main.width() <= 1 && main.height() <= 1);
        QVERIFY(!pf.session().loggedIn);
        if (!database) {
            QCOMPARE(pf.prompts().texts(), QStringList{login::texts::kDatabaseMissing});
        } else {
            QCOMPARE(enterEnabled, !wrongFolder);
            QCOMPARE(notice, wrongFolder ? login::texts::kWrongFolder : login::texts::kNotice);
        }
    }

    void animationFile()
    {
        test::ProgramFolder pf;
        const QString file = pf.programFile(QStringLiteral("copy.avi"));
        // A broken download is deleted, read-only or not.
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<html>404</html>");
            f.close();
            f.setPermissions(QFileDevice::ReadOwner);
        }
        BusyAnimation broken;
        loadAnimationFile(broken, file);
        QVERIFY(!QFile::exists(file));
        QVERIFY(!broken.usesFile());
        // A well-formed AVI stays for the platforms that play it; ours plays its own animation.
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("RIFF\x10\0\0\0AVI LIST", 16));
        }
        BusyAnimation kept;
        loadAnimationFile(kept, file);
        QVERIFY(QFile::exists(file));
        kept.start();
        QVERIFY(kept.running());
        kept.stop();
        QVERIFY(!kept.running());
        // No file: nothing happens.
        QFile::remove(file);
        BusyAnimation none;
        loadAnimationFile(none, file);
        QVERIFY(!none.usesFile());
    }

    void noticeAndResultsView()
    {
        test::ProgramFolder pf;
        app::TMain main(pf.context());
        main.resize(900, 600);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto* notice = main.findChild<QWidget*>(QStringLiteral("clubNameNotice"));
        QVERIFY(!notice->isVisible());
        main.logic().exchange().clubListPageArrived(QStringLiteral("FIRST"), QString());
        QVERIFY(notice->isVisible());
        QCOMPARE(main.findChild<QLabel*>(QStringLiteral("noticeText"))->text(), web::kNoticeNameEmpty);
        // Behind the menu panel until the results exchange brings it forward.
        auto* results = main.resultsView();
        auto* panel = main.findChild<QWidget*>(QStringLiteral("menuPanel"));
        const QList<QObject*> order = results->parent()->children();
        QVERIFY(order.indexOf(results) < order.indexOf(panel));
        QVERIFY(!main.resultsInFront());
        main.bringResultsForward();
        const QList<QObject*> after = results->parent()->children();
        QVERIFY(after.indexOf(results) > after.indexOf(panel));
        QVERIFY(main.resultsInFront());
        QVERIFY(panel->geometry().contains(results->geometry()));
    }

    // The browser of the results view is made with its first page: that page,
    // arriving while the browser is being made, and the next one are shown, in
    // a window already on the screen.
    void resultsViewShowsItsPages()
    {
        test::HttpServer site;
        QVERIFY(site.start());
        site.setPage(QStringLiteral("/a"), QStringLiteral("A"), QStringLiteral("ilk sayfa"));
        site.setPage(QStringLiteral("/b"), QStringLiteral("B"), QStringLiteral("ikinci sayfa"));
        test::ProgramFolder pf;
        app::TMain main(pf.context());
        main.resize(900, 600);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY(!main.findChild<web::PageBrowser*>());
        web::PageView& view = main.logic().resultsView();
        for (const auto& [path, text] : {std::pair{"/a", "ilk sayfa"}, std::pair{"/b", "ikinci sayfa"}}) {
            QSignalSpy done(&view, &web::PageView::navigationComplete);
            view.navigate(site.url(QString::fromLatin1(path)));
            QVERIFY(done.wait(10000));
            QCOMPARE(main.findChildren<web::PageBrowser*>().size(), 1);
            QVERIFY2(main.resultsPage()->toPlainText().contains(QString::fromLatin1(text)),
                     qPrintable(main.resultsPage()->toPlainText()));
            // Made in a window already on the screen, it shows with its holder.
            QTRY_VERIFY(main.resultsPage()->isVisible());
        }
        QCOMPARE(main.resultsPage()->parentWidget(), main.resultsView());
    }
};

ZEP_TEST(StartTest)
ZEP_TEST(MainWindowTest)
#include "tst_app.moc"
