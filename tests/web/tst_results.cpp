/*
 * Checks how the club's results page is fetched from the federation site, with a local HTTP server
 * in the site's place. The answers come back as page titles: without a stored club key the first
 * request goes to the key page, and the key read from its title is put into the club database and
 * the shared Exchange before the results page is asked for. The Club fixture wires the page view
 * to the results exchange, so a test can either let a served page travel the whole way or hand a
 * title straight to pageArrived. The Exchange's resultsBusy flag is set by the first title handled
 * and makes later titles count for nothing.
 */
#include "data/clubs.h"
#include "data/db.h"
#include "exchangesupport.h"
#include "support/fixture.h"
#include "support/httpserver.h"
#include "support/testmain.h"
#include "web/exchange.h"
#include "web/pageview.h"
#include "web/results.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace zep;

namespace {

const QString kClub = QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ");
const QString kRegion = QStringLiteral("ANKARA");

// The order of the members matters: results is built from the program folder, the Exchange, the
// surface and the view, so these have to be declared before it.
struct Club {
    test::ProgramFolder pf;
    test::HttpServer site;
    test::RecordingSurface surface;
    web::Exchange ex;
    web::PageView view;
    web::ResultsExchange results{pf.context(), ex, surface, view};

    Club()
    {
        site.start();
        // The server is started before its address is written to the settings, so that the
        // exchange finds a running site there.
        pf.installSettings().setValue(QStringLiteral("site/049"), site.base());
        pf.createClubDatabase();
        ex.clubName = kClub;
        ex.region = kRegion;
        QObject::connect(&view, &web::PageView::pageComplete, &view, [this] { results.pageArrived(view.title()); });
    }
    // Reads the key from the database and not from the Exchange, so that a test sees what was
    // really stored. The link row is dereferenced unchecked and has to exist.
    QString storedKey() { return db::text(*db::federationLink(pf.club(), QStringLiteral("E3")), QStringLiteral("E3")); }
};

// Decodes fully, so that a test compares plain text. Reading the raw query as Latin-1 loses
// nothing, as a percent-encoded query is plain ASCII.
QString queryValue(const test::HttpServer::Request& r, const QString& key)
{
    return QUrlQuery(QString::fromLatin1(r.query())).queryItemValue(key, QUrl::FullyDecoded);
}

}  // namespace

class ResultsTest : public QObject {
    Q_OBJECT
private slots:
    void clubKeyTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("club");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("region");
        // Before the first "--" stand the name, four characters of key and one more that is
        // dropped; after it stand the region and four more that are dropped.
        QTest::newRow("layout") << kClub + "0815X--" + kRegion + "ABCD" << true << kClub << "0815" << kRegion;
        QTest::newRow("empty club name part") << "0815X--ANKARAABCD" << true << ""
                                              << "0815"
                                              << "ANKARA";
        // "815X" has four characters where key and dropped character need five.
        QTest::newRow("too short before --") << "815X--ANKARAABCD" << false << ""
                                             << ""
                                             << "";
        QTest::newRow("empty region part") << "KULUP0815X--ABCD" << true << "KULUP"
                                           << "0815"
                                           << "";
        QTest::newRow("too short after --") << "KULUP0815X--ABC" << false << ""
                                            << ""
                                            << "";
        // "AB0815X" gives the name "AB" and the key "0815"; "R--ABCD" without its last four
        // characters gives the region "R--".
        QTest::newRow("first -- counts") << "AB0815X--R--ABCD" << true << "AB"
                                         << "0815"
                                         << "R--";
        QTest::newRow("no --") << "KULUP0815XANKARAABCD" << false << ""
                               << ""
                               << "";
    }
    void clubKeyTitle()
    {
        QFETCH(QString, title);
        QFETCH(bool, ok);
        const web::ClubKeyTitleRead t = web::readClubKeyTitle(title);
        QCOMPARE(t.ok, ok);
        if (!ok)
            return;
        QTEST(t.value.clubName, "club");
        QTEST(t.value.clubKey, "key");
        QTEST(t.value.region, "region");
    }

    void requestGoesToTheClubKeyPageUntilTheKeyIsKnown()
    {
        Club c;
        // The name holds "&" and "=", which would split the query or end a value if they were sent
        // unescaped.
        c.ex.clubName = QStringLiteral("ÇAĞ & SPOR=1");
        c.results.request();
        QVERIFY(c.site.waitForRequests(1));
        auto r = c.site.requests().last();
        QCOMPARE(r.path(), QByteArray("/Fed/FedKod.asp"));
        QCOMPARE(queryValue(r, QStringLiteral("KlAd")), QStringLiteral("\"ÇAĞ & SPOR=1\""));
        QCOMPARE(queryValue(r, QStringLiteral("BolgeAd")), kRegion);
        QCOMPARE(QUrlQuery(QString::fromLatin1(r.query())).queryItems().size(), 2);
        // The raw query is compared too, because decoding would hide how it was written: UTF-8
        // bytes in percent form, a space as %20, and the name before the region.
        QVERIFY(r.query().startsWith("KlAd=%22%C3%87A%C4%9E%20%26%20SPOR%3D1%22&BolgeAd="));

        c.ex.federationClubKey = QStringLiteral("0815");
        c.results.request();
        QVERIFY(c.site.waitForRequests(2));
        r = c.site.requests().last();
        QCOMPARE(r.path(), QByteArray("/Fed/FedSonuclar.asp"));
        const QUrlQuery q(QString::fromLatin1(r.query()));
        // A list compares in order, so this fixes the order of the three fields as well as their
        // values.
        QCOMPARE(q.queryItems(QUrl::FullyDecoded),
                 (QList<std::pair<QString, QString>>{{QStringLiteral("KlAd"), QStringLiteral("\"ÇAĞ & SPOR=1\"")},
                                                     {QStringLiteral("DurumKey"), QStringLiteral("0815")},
                                                     {QStringLiteral("BolgeAd"), kRegion}}));
    }

    void clubKeyLearnedThenResultsShown()
    {
        Club c;
        c.site.setPage(QStringLiteral("/Fed/FedKod.asp"), kClub + QStringLiteral("0815X--") + kRegion + "ABCD",
                       QString());
        c.site.setPage(QStringLiteral("/Fed/FedSonuclar.asp"), QStringLiteral("SONUC 2026"), QStringLiteral("x"));
        c.results.request();
        // One call of request() leads to both page loads; the macro keeps the event loop running
        // until the second title has been handled.
        QTRY_COMPARE(c.surface.broughtForward, 1);
        QCOMPARE(c.storedKey(), QStringLiteral("0815"));
        QCOMPARE(c.ex.federationClubKey, QStringLiteral("0815"));
        QCOMPARE(c.site.requests().size(), 2);
        QCOMPARE(queryValue(c.site.requests().last(), QStringLiteral("DurumKey")), QStringLiteral("0815"));
        QVERIFY(c.ex.resultsBusy);
        // Busy: a later page in the view is not handled.
        c.results.request();
        // The request itself still goes out while busy is set; only the title that comes back is
        // ignored.
        QVERIFY(c.site.waitForRequests(3));
        QTest::qWait(100);
        QCOMPARE(c.surface.broughtForward, 1);
        QVERIFY(c.pf.prompts().shown().isEmpty());
    }

    void answersThatChangeNothing_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("knownKey");
        QTest::newRow("fewer than 5 characters") << "SONU"
                                                 << "";
        // The letter "Ç" is not "C", so this title does not count as the results page.
        QTest::newRow("results page without SONUC") << "SONUÇ YOK"
                                                    << "0815";
        QTest::newRow("club name differs") << "BAŞKA KULÜP0815X--" + kRegion + "ABCD"
                                           << "";
        QTest::newRow("region differs") << kClub + "0815X--İZMİRABCD"
                                        << "";
        // A key that is already known is not replaced: 0815 stays although the title offers 4711.
        QTest::newRow("key already known") << kClub + "4711X--" + kRegion + "ABCD"
                                           << "0815";
        QTest::newRow("no --") << kClub + "0815X" + kRegion << "";
    }
    void answersThatChangeNothing()
    {
        QFETCH(QString, title);
        QFETCH(QString, knownKey);
        Club c;
        // Database and Exchange start with the same key, so a change in either one shows up below.
        c.pf.club().exec(QStringLiteral("UPDATE C_UYELIKSURESI SET E3 = ? WHERE Durum_Key = 1"), {knownKey});
        c.ex.federationClubKey = knownKey;
        c.results.pageArrived(title);
        // Even a title that leads to nothing sets the busy flag.
        QVERIFY(c.ex.resultsBusy);
        QCOMPARE(c.ex.federationClubKey, knownKey);
        QCOMPARE(c.storedKey(), knownKey);
        QCOMPARE(c.surface.broughtForward, 0);
        QTest::qWait(50);
        QVERIFY(c.site.requests().isEmpty());
        QVERIFY(c.pf.prompts().shown().isEmpty());
        // Busy stays set: a right answer after it is not taken either.
        c.results.pageArrived(QStringLiteral("SONUC"));
        QCOMPARE(c.surface.broughtForward, 0);
    }
};

ZEP_TEST(ResultsTest)
#include "tst_results.moc"
