/*
 * Runs a real TMain against a local HTTP server and checks what three exchanges leave behind: a
 * records merge, a program update and the club key query. Each test serves its own pages, points
 * "site/049" at that server, then navigates a page view or calls beforeLogin. The rest happens
 * through the event loop, so the tests wait with QTRY macros for a late effect before they check
 * prompts, files, database rows and the login button.
 */
#include "app/ui/tmain.h"
#include "core/ui/busyanimation.h"
#include "data/clubs.h"
#include "data/db.h"
#include "login/ui/tsifre.h"
#include "support/fixture.h"
#include "support/httpserver.h"
#include "support/testmain.h"
#include "web/records.h"
#include "web/update.h"

#include <sodium.h>
#include <QCryptographicHash>
#include <QFile>
#include <QPushButton>
#include <QTest>

using namespace zep;

namespace {

// Sent inside the records page and expected back unchanged in E4 after the merge.
const QString kStamp = QStringLiteral("20261221103000");

}  // namespace

// The exchanges as the main window runs them: pages arriving in its page
// views reach their handlers, which change the login window and the
// animation while they download.
class MainWindowExchangesTest : public QObject {
    Q_OBJECT
private slots:
    // The merge is proved by a row that exists only in the downloaded file, and the waiting state
    // by samples taken while the server handles the request for that file.
    void recordsPageRunsTheMergeWithTheLoginWindowWaiting()
    {
        test::HttpServer site;
        QVERIFY(site.start());
        test::ProgramFolder pf;
        pf.installSettings().setValue(QStringLiteral("site/049"), site.base());
        db::Connection& c = pf.createClubDatabase();

        // The federation's file: a copy of the club's own database with one person.
        const QString scratch = pf.drive(u'D') + QStringLiteral("/fed.db");
        test::addPerson(
            c, {{QStringLiteral("Adi"), QStringLiteral("ALİ")}, {QStringLiteral("Soyadi"), QStringLiteral("VELİ")}});
        c.copyTo(scratch);
        // Emptied only after the copy was taken, so the single 'S1' person counted at the end must
        // have come from the download.
        c.exec(QStringLiteral("DELETE FROM C_MUSTERI"));
        {
            // The inner scope lets go of the connection before the file is read below as raw
            // bytes, so the served body includes the update.
            auto f = db::Connection::open(scratch);
            f->exec(QStringLiteral("UPDATE C_MUSTERI SET Terfi = 2, Vergi_Numarasi = 'S1'"));
        }
        QFile f(scratch);
        QVERIFY(f.open(QIODevice::ReadOnly));
        test::HttpServer::Response file;
        file.contentType = "application/octet-stream";
        file.body = f.readAll();
        site.setResponse(QStringLiteral("/db/Fed0815.ZIP"), file);
        // The page text is KODX, the 14-digit stamp, the key 0815 and the file's size in bytes: a
        // 40960-byte file would give KODX20261221103000081540960. The size must be that of the
        // body served above.
        site.setPage(QStringLiteral("/db/KULUP.asp"),
                     QStringLiteral("KODX") + kStamp + QStringLiteral("0815") + QString::number(file.body.size()),
                     QString());

        app::TMain main(pf.context());
        main.logic().exchange().timing = {0, 2000, 20000};
        login::TSifre login(pf.context(), &main);
        main.setLogin(&login);
        QPushButton* enter = login.enterButton();
        const int widthBefore = enter->width();

        // While the file downloads the program takes events: the button waits and the animation runs.
        QString captionDuring;
        int widthDuring = 0;
        bool animating = false;
        // The page request itself also arrives here and is passed over; only the file request
        // falls inside the waiting period.
        connect(&site, &test::HttpServer::requestReceived, this, [&](const test::HttpServer::Request& r) {
            if (r.path() != "/db/Fed0815.ZIP")
                return;
            captionDuring = enter->text();
            widthDuring = enter->maximumWidth();
            animating = main.animation()->running() && !main.animation()->isHidden();
        });
        int resultsRequests = 0;
        // Replaced by a counter, so the test sees that the merge asks for the results exactly
        // once.
        main.logic().requestResults = [&] { ++resultsRequests; };
        main.logic().recordsPage().navigate(site.url(QStringLiteral("/db/KULUP.asp")));
        QTRY_COMPARE(pf.prompts().texts().size(), 3);

        QCOMPARE(pf.prompts().texts(),
                 (QStringList{web::texts::kRecordsAnnounce, web::texts::kRecordsReceived, web::texts::kMergeDone}));
        QCOMPARE(captionDuring, QStringLiteral("Lütfen Bekleyiniz"));
        QCOMPARE(widthDuring, 211);
        QVERIFY(animating);
        QCOMPARE(enter->text(), QStringLiteral("Giriş"));
        QCOMPARE(enter->width(), widthBefore);
        // QWIDGETSIZE_MAX is Qt's default limit, so the 211 set for the wait must be lifted again,
        // not just the old width restored.
        QCOMPARE(enter->maximumWidth(), QWIDGETSIZE_MAX);
        QVERIFY(!main.animation()->running());
        QVERIFY(main.animation()->isHidden());
        QCOMPARE(resultsRequests, 1);
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI where Vergi_Numarasi = 'S1'")), qint64(1));
        QCOMPARE(db::text(*db::federationLink(c, QStringLiteral("E4")), QStringLiteral("E4")), kStamp);
        QCOMPARE(main.logic().exchange().federationClubKey, QStringLiteral("0815"));
    }

    // Signs with a key pair made on the spot, so the whole path from the page to the swapped
    // program file runs with real signatures.
    void aSignedUpdateReplacesTheProgramAndEndsIt()
    {
        // sodium_init returns 1 when the library was already initialised and -1 on failure, so
        // zero or more is success.
        QVERIFY(sodium_init() >= 0);
        unsigned char pk[crypto_sign_PUBLICKEYBYTES];
        unsigned char sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        QByteArray program(4096, '\0');
        // The pattern repeats every 253 bytes, out of step with power-of-two blocks: byte 4095 is
        // 47, as 4096 = 16 * 253 + 48. Lost or swapped blocks would show in the final comparison.
        for (int i = 0; i < program.size(); ++i)
            program[i] = char(i % 253);
        // A detached signature has the fixed length crypto_sign_BYTES, so the length output can be
        // null.
        auto sign = [&sk](const QByteArray& m) {
            QByteArray signature(crypto_sign_BYTES, '\0');
            crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                                 reinterpret_cast<const unsigned char*>(m.constData()), quint64(m.size()), sk);
            return signature;
        };
        // Size and hash are taken from the finished program bytes; changing the program after this
        // point would make the manifest disagree with it.
        const QByteArray manifest = web::manifestText({QStringLiteral("zep.exe"), web::programVersion(), program.size(),
                                                       QCryptographicHash::hash(program, QCryptographicHash::Sha256)});

        test::HttpServer site;
        QVERIFY(site.start());
        auto serve = [&site](const QString& path, const QByteArray& body) {
            test::HttpServer::Response r;
            r.contentType = "application/octet-stream";
            r.body = body;
            site.setResponse(path, r);
        };
        // Program and manifest are signed separately, each signature served under the file's own
        // name plus ".sig".
        serve(QStringLiteral("/destek/zep.exe"), program);
        serve(QStringLiteral("/destek/zep.exe.sig"), sign(program));
        serve(QStringLiteral("/destek/zep.exe.manifest"), manifest);
        serve(QStringLiteral("/destek/zep.exe.manifest.sig"), sign(manifest));
        site.setPage(QStringLiteral("/destek/update.asp"), QStringLiteral("KODX") + QString::number(program.size()),
                     QString());
        test::ProgramFolder pf;
        pf.installSettings().setValue(QStringLiteral("site/049"), site.base());
        // The public key is stored as hex, 32 bytes becoming 64 digits; it must match the secret
        // key that signed the files above.
        pf.installSettings().setValue(
            web::kUpdateKeySetting,
            QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(pk), sizeof pk).toHex()));
        const QString installed = pf.programFile(QStringLiteral("ZEP.EXE"));
        {
            // Different from the download, so the old and new programs can be told apart
            // afterwards. Leaving the scope closes the file before the update touches it.
            QFile f(installed);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("ELF the installed program");
        }
        // The animation file is there: no second download.
        {
            QFile f(pf.programFile(QStringLiteral("copy.avi")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("RIFF");
        }

        app::TMain main(pf.context());
        main.logic().exchange().timing = {0, 2000, 20000};
        int quits = 0;
        // Counts the request to quit, which lets the checks below run after the program has ended.
        main.quitProgram = [&] { ++quits; };
        login::TSifre login(pf.context(), &main);
        main.setLogin(&login);
        main.logic().updatePage().navigate(site.url(QStringLiteral("/destek/update.asp")));
        QTRY_VERIFY(main.ended());

        QCOMPARE(quits, 1);
        QCOMPARE(pf.prompts().texts(), (QStringList{web::texts::kUpdateAnnounce, web::texts::kUpdateDownloaded,
                                                    web::texts::kUpdateDoneLoginAgain}));
        QFile f(installed);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), program);
        // The replaced program is kept beside the new one under this name.
        QFile previous(pf.programFile(QStringLiteral("ZEP1.EXE")));
        QVERIFY(previous.open(QIODevice::ReadOnly));
        QCOMPARE(previous.readAll(), QByteArray("ELF the installed program"));
        // Unlike after a merge, the button keeps its waiting caption and updateRunning stays set,
        // because the program is ending.
        QCOMPARE(login.enterButton()->text(), QStringLiteral("Lütfen Bekleyiniz"));
        QVERIFY(!main.animation()->running());
        QVERIFY(main.logic().exchange().updateRunning);
    }

    // No login window takes part here: beforeLogin alone leads from the key page to the results
    // page.
    void theShowStepAsksTheClubKeyPageAndStoresTheKey()
    {
        test::HttpServer site;
        QVERIFY(site.start());
        // Answers paths that have no page of their own with an empty page.
        site.setHandler([](const test::HttpServer::Request&) {
            test::HttpServer::Response r;
            r.body = test::HttpServer::htmlPage(QStringLiteral("BOŞ"), QString());
            return r;
        });
        // The key is the digits between the club name and "X--", so 4711 is expected in E3.
        site.setPage(QStringLiteral("/Fed/FedKod.asp"), QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ4711X--ANKARA2026"),
                     QString());
        site.setPage(QStringLiteral("/Fed/FedSonuclar.asp"), QStringLiteral("SONUC"), QStringLiteral("sonuçlar"));
        test::ProgramFolder pf;
        pf.installSettings().setValue(QStringLiteral("site/049"), site.base());
        db::Connection& c = pf.createClubDatabase();
        app::TMain main(pf.context());
        main.logic().beforeLogin();
        // The results come to the front after the key was fetched, so both requests can be counted
        // from here on.
        QTRY_VERIFY(main.resultsInFront());
        QCOMPARE(db::text(*db::federationLink(c, QStringLiteral("E3")), QStringLiteral("E3")), QStringLiteral("4711"));
        QCOMPARE(site.requestsFor(QStringLiteral("/Fed/FedKod.asp")).size(), 1);
        QCOMPARE(site.requestsFor(QStringLiteral("/Fed/FedSonuclar.asp")).size(), 1);
        // The key from the first page is passed on in the second request.
        QVERIFY(site.requestsFor(QStringLiteral("/Fed/FedSonuclar.asp")).first().query().contains("DurumKey=4711"));
    }
};

// A Q_OBJECT class defined in a .cpp file needs its moc output included at the end.
ZEP_TEST(MainWindowExchangesTest)
#include "tst_exchanges.moc"
