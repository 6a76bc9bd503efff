// A club's data and its upload only with that club's secret; slow, idle and
// greedy clients on loopback, with small limits so that every case ends soon.
#include "site/secrets.h"
#include "sitefixture.h"
#include "support/testmain.h"
#include "web/clubwebname.h"
#include "web/site.h"

#include <QTcpSocket>
#include <QTest>
#include <memory>
#include <vector>

using namespace zep;

namespace {

// The names hold Turkish letters and spaces, so every address built from them goes through UTF-8
// and percent-encoding.
const QString kClub = QStringLiteral("ÇAĞ SPOR KULÜBÜ");
const QString kRegion = QStringLiteral("İZMİR");
const QString kOther = QStringLiteral("DOĞU GENÇLİK SPOR");
const QString kOtherRegion = QStringLiteral("ERZURUM");

// Builds a whole request without a body. Each header passed in must bring its own line end, as the
// blank line that closes the head is added right behind them.
QByteArray get(const QString& target, const QByteArray& headers = {})
{
    return "GET " + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

// The club's name goes in quotation marks and the key is padded to four digits, so key 7 becomes
// 0007.
QString resultsTarget(const QString& name, qint64 key, const QString& region)
{
    return web::pageAddress(QString(), web::pages::kResults,
                            {{QStringLiteral("KlAd"), u'"' + name + u'"'},
                             {QStringLiteral("DurumKey"), QString::number(key).rightJustified(4, u'0')},
                             {QStringLiteral("BolgeAd"), region}});
}

// Builds the address a club uploads to; club and region travel in the query, so the server can
// match them with the secret before any body arrives.
QString uploadTarget(const QString& club, const QString& region)
{
    return web::pageAddress(QString(), web::pages::kUpload,
                            {{QStringLiteral("kod"), QStringLiteral("1")},
                             {QStringLiteral("klp"), club},
                             {QStringLiteral("blg"), region},
                             {QStringLiteral("donem"), QStringLiteral("122026")}});
}

// A socket on loopback that has its connection, optionally from another loopback address.
bool connectFrom(QTcpSocket& s, quint16 port, const QHostAddress& from = {})
{
    // The source address has to be bound before connecting. Where the system does not have that
    // address the bind fails, and the caller's QVERIFY reports it.
    if (!from.isNull() && !s.bind(from))
        return false;
    s.connectToHost(QHostAddress::LocalHost, port);
    // qWaitFor keeps the event loop running, which the server needs as well, since it lives in
    // this same process.
    return QTest::qWaitFor([&] { return s.state() == QAbstractSocket::ConnectedState; }, 10000);
}

// Two clubs with persons, a secret each; the site started with the options.
struct Clubs {
    // Fills the office through the fixture and keeps the keys and secrets for the test. The tests
    // create it before they start the site.
    explicit Clubs(test::SiteFixture& f)
    {
        own = f.addClub(kClub, kRegion);
        other = f.addClub(kOther, kOtherRegion);
        // The two persons differ in name and registry number, so a test can search an answer for
        // either club's data.
        f.addPerson(own, QStringLiteral("ALİ"), QStringLiteral("YILMAZ"), QStringLiteral("SARI KUŞAK"),
                    QStringLiteral("0000042"));
        f.addPerson(other, QStringLiteral("BAŞKA"), QStringLiteral("KULÜPTEN"), QStringLiteral("BEYAZ KUŞAK"),
                    QStringLiteral("0000044"));
        // One secret for each club; issuing again for the same club would make this one void, as
        // newSecretReplacesTheOld shows.
        ownSecret = f.issueSecret(own);
        otherSecret = f.issueSecret(other);
    }
    qint64 own = 0;
    qint64 other = 0;
    QString ownSecret;
    QString otherSecret;
};

}  // namespace

// Each test builds its own fixture and server, so limits, failed attempts and open connections do
// not carry over from one test to the next.
class SiteSecretTest : public QObject {
    Q_OBJECT
private slots:
    // Crosses four routes with five credentials, which makes 20 rows such as "results, basic". The
    // club's own secret is no row, because every row tries it first.
    void clubDataOnlyWithTheClubsSecret_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("credential");  // own, other, wrong, malformed, none
        for (const char* route : {"records page", "records file", "results", "club key"})
            for (const char* credential : {"none", "other", "wrong", "malformed", "basic"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(route, credential)))
                    << QString::fromLatin1(route) << QString::fromLatin1(credential);
    }
    // Asks for the same target twice, first with the right secret and then with the row's
    // credential, so a 401 can be put down to the credential and not to a wrong address.
    void clubDataOnlyWithTheClubsSecret()
    {
        QFETCH(QString, route);
        QFETCH(QString, credential);
        test::SiteFixture f;
        const Clubs c(f);
        QVERIFY(f.start());
        QString target;
        // Each route has its own form of address; the file's name holds the club's key in four
        // digits, so key 1 gives /db/Fed0001.ZIP.
        if (route == QLatin1String("records page"))
            target = web::pages::records(web::clubWebName(kClub, kRegion, QString()));
        else if (route == QLatin1String("records file"))
            target =
                QStringLiteral("/db/Fed") + QString::number(c.own).rightJustified(4, u'0') + QStringLiteral(".ZIP");
        else if (route == QLatin1String("results"))
            target = resultsTarget(kClub, c.own, kRegion);
        else
            target =
                web::pageAddress(QString(), web::pages::kClubKey,
                                 {{QStringLiteral("KlAd"), u'"' + kClub + u'"'}, {QStringLiteral("BolgeAd"), kRegion}});

        // With the club's own secret the route answers (the file made first, as the records page makes it).
        const test::RawAnswer good = test::rawExchange(
            f.port(), get(web::pages::records(web::clubWebName(kClub, kRegion, QString())), test::bearer(c.ownSecret)));
        QCOMPARE(good.status, 200);
        // KODX does stand in the good answer, which gives its absence from the refused answer
        // below a meaning.
        QVERIFY(good.body.contains("KODX"));
        // Fetches the very target that is refused below. For the file route this works because the
        // records page was asked for just before.
        const test::RawAnswer own = test::rawExchange(f.port(), get(target, test::bearer(c.ownSecret)));
        QCOMPARE(own.status, 200);

        // Stays empty for "none", so that request carries no Authorization line at all.
        QByteArray header;
        // "Other" is a valid secret of the wrong club, "wrong" has the right form but belongs to
        // nobody, "malformed" swaps the last character for a Z, and "basic" sends the right secret
        // under the wrong scheme.
        if (credential == QLatin1String("other"))
            header = test::bearer(c.otherSecret);
        else if (credential == QLatin1String("wrong"))
            header = test::bearer(QString(64, u'a'));
        else if (credential == QLatin1String("malformed"))
            header = test::bearer(c.ownSecret.left(63) + u'Z');
        else if (credential == QLatin1String("basic"))
            header = "Authorization: Basic " + c.ownSecret.toLatin1().toBase64() + "\r\n";
        const test::RawAnswer a = test::rawExchange(f.port(), get(target, header));
        QCOMPARE(a.status, 401);
        // HTTP asks a 401 to name the scheme that would be accepted; the head is lowered because
        // header names ignore case.
        QVERIFY(a.head.toLower().contains("www-authenticate: bearer"));
        // No data of any club: no person, no registry number, no file, no club key.
        for (const QByteArray& data :
             {QByteArray("ALİ"), QByteArray("0000042"), QByteArray("BAŞKA"), QByteArray("0000044"),
              QByteArray("SQLite format"), QByteArray("KODX"), QByteArray("SONUC"), QByteArray("--")})
            QVERIFY2(!a.body.contains(data), a.body.constData());
        // The refusal must not be labelled as a file download either.
        QVERIFY(!a.head.toLower().contains("application/octet-stream"));
    }

    // The list of clubs is asked for without any credential and must still answer, even though the
    // clubs in it have secrets.
    void clubListStaysPublic()
    {
        test::SiteFixture f;
        const Clubs c(f);
        QVERIFY(f.start());
        const test::RawAnswer a = test::rawExchange(f.port(), get(web::pages::kClubList));
        QCOMPARE(a.status, 200);
        QVERIFY(a.body.contains("FIRST"));
        QVERIFY(a.body.contains(kClub.toUtf8()));
    }

    // Issues a second secret for a club that has one already, then tries both against the same
    // address.
    void newSecretReplacesTheOld()
    {
        test::SiteFixture f;
        const Clubs c(f);
        const QString renewed = f.issueSecret(c.own);
        QVERIFY(renewed != c.ownSecret);
        QVERIFY(f.start());
        const QString target = resultsTarget(kClub, c.own, kRegion);
        // The old secret is tried first, and its failure must not stop the renewed one from
        // working on the next request.
        QCOMPARE(test::rawExchange(f.port(), get(target, test::bearer(c.ownSecret))).status, 401);
        QCOMPARE(test::rawExchange(f.port(), get(target, test::bearer(renewed))).status, 200);
        // The office keeps no secret, only its digest.
        const QString kept = f.office()
                                 .scalar(QStringLiteral("select Ozet from C_SITE_ANAHTAR where Durum_Key = ?"), {c.own})
                                 .toString();
        // Checked before the comparison, since an empty value would differ from the secret too and
        // prove nothing.
        QVERIFY(!kept.isEmpty());
        QVERIFY(kept != renewed);
    }

    void uploadWithoutAValidSecretStoresNothing_data()
    {
        QTest::addColumn<QString>("credential");
        QTest::newRow("none") << QStringLiteral("none");
        QTest::newRow("other club's") << QStringLiteral("other");
        QTest::newRow("wrong") << QStringLiteral("wrong");
    }
    // Sends a head that promises 10000000 bytes and no byte of the body. A server that waited for
    // the body before checking the secret would not give this answer.
    void uploadWithoutAValidSecretStoresNothing()
    {
        QFETCH(QString, credential);
        test::SiteFixture f;
        const Clubs c(f);
        QVERIFY(f.start());
        QByteArray header;
        if (credential == QLatin1String("other"))
            header = test::bearer(c.otherSecret);
        else if (credential == QLatin1String("wrong"))
            header = test::bearer(QString(64, u'0'));
        // Only the head is sent, declaring 10 MB: the answer comes from the head alone.
        const test::RawAnswer a = test::rawExchange(
            f.port(), "POST " + uploadTarget(kClub, kRegion).toUtf8() +
                          " HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=abc\r\n"
                          "Content-Length: 10000000\r\n" +
                          header + "\r\n");
        QCOMPARE(a.status, 401);
        // The connection cannot be kept for another request, as the promised body was not sent and
        // later bytes could be taken for it.
        QVERIFY(a.closed);
        QVERIFY(a.body.contains("alınmadı"));
        // The refusal has to come before a working file is opened, so the inbox stays empty.
        QCOMPARE(f.inboxFiles(), QStringList());
    }

    // With a limit of 3, three wrong secrets get 401 each and the fourth request gets 429 although
    // its secret is right.
    void failedAttemptsAreLimitedPerAddress()
    {
        test::SiteFixture f;
        const Clubs c(f);
        site::SiteOptions o;
        o.maxFailedSecrets = 3;
        QVERIFY(f.start(o));
        const QString target = resultsTarget(kClub, c.own, kRegion);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(test::rawExchange(f.port(), get(target, test::bearer(QString(64, u'b')))).status, 401);
        // One past the limit: even the right secret waits, and the public list is still served.
        QCOMPARE(test::rawExchange(f.port(), get(target, test::bearer(c.ownSecret))).status, 429);
        // The count bars requests for club data; pages that need no secret go on for the same
        // address.
        QCOMPARE(test::rawExchange(f.port(), get(web::pages::kClubList)).status, 200);
    }

    // Behind a trusted proxy the client it names is counted; from anyone else the header counts for nothing.
    void failedAttemptsCountTheClientBehindATrustedProxy_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("proxy trusted") << true;
        QTest::newRow("header from a stranger") << false;
    }
    void failedAttemptsCountTheClientBehindATrustedProxy()
    {
        QFETCH(bool, trusted);
        test::SiteFixture f;
        const Clubs c(f);
        QByteArrayList lines;
        site::SiteOptions o;
        o.maxFailedSecrets = 2;
        if (trusted)
            o.trustedProxies = {QHostAddress(QStringLiteral("127.0.0.1"))};
        o.accessLog = [&lines](const QByteArray& line) { lines.append(line); };
        QVERIFY(f.start(o));
        const QString target = resultsTarget(kClub, c.own, kRegion);
        const QByteArray first = "X-Forwarded-For: 192.0.2.7, 10.0.0.1\r\n";
        for (int i = 0; i < 2; ++i)
            QCOMPARE(test::rawExchange(f.port(), get(target, first + test::bearer(QString(64, u'c')))).status, 401);
        QCOMPARE(test::rawExchange(f.port(), get(target, first + test::bearer(c.ownSecret))).status, 429);
        // Another client behind the same proxy still gets its club's data.
        QCOMPARE(test::rawExchange(f.port(), get(target, "X-Forwarded-For: 10.0.0.2\r\n" + test::bearer(c.ownSecret)))
                     .status,
                 trusted ? 200 : 429);
        // Two failures, one barred request and one from the other client make four lines. The wait
        // allows for a line that is written after its answer has gone out.
        QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 4, 5000);
        // The log names the same address that the failures are counted on.
        QCOMPARE(lines[0].split(' ').value(1), trusted ? QByteArray("10.0.0.1") : QByteArray("127.0.0.1"));
    }

    // The head has a limit of its own, 500 ms in all. The idle limit of 5000 ms could not end this
    // connection, as a new line comes every 100 ms.
    void headMustArriveWithinItsTime()
    {
        test::SiteFixture f;
        site::SiteOptions o;
        o.headTimeoutMs = 500;
        o.idleTimeoutMs = 5000;
        QVERIFY(f.start(o));
        QTcpSocket s;
        QVERIFY(connectFrom(s, f.port()));
        QByteArray answer;
        // Gathers what arrives while the event loop runs; the loop below stops as soon as anything
        // is there.
        connect(&s, &QTcpSocket::readyRead, this, [&] { answer += s.readAll(); });
        s.write("GET /db/klfile.asp HTTP/1.1\r\n");
        // A header line every 100 ms: every byte comes well within the idle time, the head never ends.
        for (int i = 0; i < 40 && s.state() == QAbstractSocket::ConnectedState && answer.isEmpty(); ++i) {
            s.write("X-Slow: " + QByteArray::number(i) + "\r\n");
            // qWait runs the event loop, so the server's timers and both ends of the connection go
            // on during the pause.
            QTest::qWait(100);
        }
        // 408 is the status for a request that did not arrive in time, so the client is told why
        // before the connection goes.
        QTRY_VERIFY_WITH_TIMEOUT(answer.startsWith("HTTP/1.1 408"), 5000);
    }

    // The request is HTTP/1.1 without "Connection: close", so the connection stays open after the
    // answer until the 300 ms of idle time have passed.
    void idleKeepAliveIsClosed()
    {
        test::SiteFixture f;
        site::SiteOptions o;
        o.idleTimeoutMs = 300;
        QVERIFY(f.start(o));
        QTcpSocket s;
        QVERIFY(connectFrom(s, f.port()));
        QByteArray answer;
        connect(&s, &QTcpSocket::readyRead, this, [&] { answer += s.readAll(); });
        s.write(get(web::pages::kClubList));
        // The whole answer has to be in first; otherwise a connection dropped halfway would pass
        // for one closed by idling.
        QTRY_VERIFY_WITH_TIMEOUT(test::answerIsWhole(answer), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(s.state() == QAbstractSocket::UnconnectedState, 10000);
    }

    // Three ways to ask for closing: the header itself, HTTP/1.0, where closing is the default,
    // and the word "close" as one token in a list, which a comparison of the whole header value
    // would miss.
    void closedAfterTheAnswerWhenAsked_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("Connection: close")
            << QByteArray("GET /db/klfile.asp HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        QTest::newRow("HTTP/1.0") << QByteArray("GET /db/klfile.asp HTTP/1.0\r\n\r\n");
        QTest::newRow("keep-alive, close among the tokens")
            << QByteArray("GET /db/klfile.asp HTTP/1.1\r\nConnection: keep-alive, close\r\n\r\n");
    }
    void closedAfterTheAnswerWhenAsked()
    {
        QFETCH(QByteArray, request);
        test::SiteFixture f;
        site::SiteOptions o;
        o.idleTimeoutMs = 60000;  // far beyond the wait: only the request's own wish closes it
        QVERIFY(f.start(o));
        QTcpSocket s;
        QVERIFY(connectFrom(s, f.port()));
        QByteArray answer;
        bool closed = false;
        connect(&s, &QTcpSocket::readyRead, this, [&] { answer += s.readAll(); });
        connect(&s, &QTcpSocket::disconnected, this, [&] { closed = true; });
        s.write(request);
        // Waits for the close and looks at the answer afterwards, so an answer cut short by
        // closing too early would fail the next check.
        QTRY_VERIFY_WITH_TIMEOUT(closed, 10000);
        QVERIFY(test::answerIsWhole(answer));
        // The status line says HTTP/1.1 for the HTTP/1.0 request as well.
        QVERIFY(answer.startsWith("HTTP/1.1 200"));
        QVERIFY(answer.toLower().contains("connection: close"));
    }

    void oneAddressHoldsFewConnectionsAndOthersAreServed()
    {
        test::SiteFixture f;
        site::SiteOptions o;
        o.maxPerAddress = 3;
        QVERIFY(f.start(o));
        QList<QTcpSocket*> held;
        for (int i = 0; i < 3; ++i) {
            // The test object is the parent, so the sockets are still freed later if a check
            // returns before qDeleteAll.
            held.append(new QTcpSocket(this));
            QVERIFY(connectFrom(*held.last(), f.port()));
        }
        // A client can be connected before the server has taken the connection from the system's
        // queue. The sockets under the server object show that all three are really held.
        QTRY_COMPARE_WITH_TIMEOUT(f.server().findChildren<QTcpSocket*>().size() >= 3, true, 5000);
        // One past the limit from the same address is turned away.
        const test::RawAnswer refused = test::rawExchange(f.port(), get(web::pages::kClubList));
        // The surplus connection gets a proper 503 answer, not a silent close.
        QCOMPARE(refused.status, 503);
        // Another address is served meanwhile.
        QTcpSocket other;
        QVERIFY(connectFrom(other, f.port(), QHostAddress(QStringLiteral("127.0.0.2"))));
        QByteArray answer;
        connect(&other, &QTcpSocket::readyRead, this, [&] { answer += other.readAll(); });
        other.write(get(web::pages::kClubList));
        QTRY_VERIFY_WITH_TIMEOUT(test::answerIsWhole(answer), 10000);
        QVERIFY(answer.startsWith("HTTP/1.1 200"));
        qDeleteAll(held);
    }

    // With every place taken by connections that trickle heads in, a new one is still served: the one that
    // has waited longest for its head makes room.
    void slowHeadsCannotKeepEveryoneOut()
    {
        test::SiteFixture f;
        site::SiteOptions o;
        o.maxConnections = 4;
        // Set far above the four connections, so that the limit for one address plays no part
        // here.
        o.maxPerAddress = 100;
        // Both times are a minute, so no place becomes free through a timeout while the test runs.
        o.headTimeoutMs = 60000;
        o.idleTimeoutMs = 60000;
        QVERIFY(f.start(o));
        std::vector<std::unique_ptr<QTcpSocket>> slow;
        for (int i = 0; i < 4; ++i) {
            slow.push_back(std::make_unique<QTcpSocket>());
            QVERIFY(connectFrom(*slow.back(), f.port()));
            // The blank line that would end the head is missing, so the server goes on waiting for
            // the rest.
            slow.back()->write("GET /db/klfile.asp HTTP/1.1\r\nX-Slow: 1\r\n");
        }
        // All four must be accepted before the ordinary requests come, or there would still be a
        // free place and nobody would have to make room.
        QTRY_COMPARE_WITH_TIMEOUT(int(f.server().findChildren<QTcpSocket*>().size()), 4, 5000);
        for (int i = 0; i < 3; ++i) {
            const test::RawAnswer a = test::rawExchange(f.port(), get(web::pages::kClubList));
            QCOMPARE(a.status, 200);
        }
        // The first of the slow ones went to make room.
        QTRY_VERIFY_WITH_TIMEOUT(slow.front()->state() == QAbstractSocket::UnconnectedState, 5000);
    }

    // An upload with a valid secret that comes in too slowly: after 300 ms of grace the body has
    // to keep up 2000 bytes a second.
    void slowUploadBodyIsCutOffAndLeavesNothing()
    {
        test::SiteFixture f;
        const Clubs c(f);
        site::SiteOptions o;
        o.minBodyBytesPerSecond = 2000;
        o.bodyGraceMs = 300;
        QVERIFY(f.start(o));
        QTcpSocket s;
        QVERIFY(connectFrom(s, f.port()));
        QByteArray answer;
        connect(&s, &QTcpSocket::readyRead, this, [&] { answer += s.readAll(); });
        // The head is complete and the secret right, so the server accepts the upload and starts
        // on the body; the first boundary line goes along with it.
        s.write(
            "POST " + uploadTarget(kClub, kRegion).toUtf8() +
            " HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=abc\r\nContent-Length: 100000\r\n" +
            test::bearer(c.ownSecret) + "\r\n--abc\r\n");
        // 20 bytes every 50 ms: 400 bytes a second, a fifth of the least rate.
        for (int i = 0; i < 100 && answer.isEmpty() && s.state() == QAbstractSocket::ConnectedState; ++i) {
            s.write(QByteArray(20, 'x'));
            QTest::qWait(50);
        }
        QTRY_VERIFY_WITH_TIMEOUT(answer.startsWith("HTTP/1.1 408"), 5000);
        // Waits for the inbox to be empty, because the working file may be removed a little after
        // the answer is sent.
        QTRY_COMPARE_WITH_TIMEOUT(f.inboxFiles(), QStringList(), 5000);
    }

    // The client vanishes in the middle of the body: 200007 of 1000000 bytes are sent, counting
    // the boundary line. Nobody is left to answer, but the working file must still go.
    void uploadThatBreaksOffLeavesNothing()
    {
        test::SiteFixture f;
        const Clubs c(f);
        QVERIFY(f.start());
        {
            QTcpSocket s;
            QVERIFY(connectFrom(s, f.port()));
            s.write("POST " + uploadTarget(kClub, kRegion).toUtf8() +
                    " HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=abc\r\nContent-Length: "
                    "1000000\r\n" +
                    test::bearer(c.ownSecret) + "\r\n--abc\r\n" + QByteArray(200000, 'x'));
            // Zero bytes to write means the system has taken them, not that the server has read
            // them; that is why the next step waits for the working file to appear.
            QTRY_VERIFY_WITH_TIMEOUT(s.bytesToWrite() == 0, 10000);
            // The body's working file is there while the upload goes on.
            QTRY_VERIFY_WITH_TIMEOUT(!f.inboxFiles().isEmpty(), 10000);
            // abort drops the connection at once, without the orderly close that would first send
            // what is pending.
            s.abort();
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.inboxFiles(), QStringList(), 10000);
        // An ordinary request afterwards shows that the server has come through the broken upload.
        QCOMPARE(test::rawExchange(f.port(), get(web::pages::kClubList)).status, 200);
    }

    // Makes one request that succeeds and one that fails, both with a club's name in the address,
    // and checks the two log lines field by field.
    void accessLogHasALineARequestWithoutSecretsOrNames()
    {
        test::SiteFixture f;
        const Clubs c(f);
        QByteArrayList lines;
        site::SiteOptions o;
        o.accessLog = [&lines](const QByteArray& line) { lines.append(line); };
        QVERIFY(f.start(o));
        const QString page = web::pages::records(web::clubWebName(kClub, kRegion, QString()));
        // The query is added on purpose: the logged path is compared with the page alone below, so
        // "?x=" and what follows must have been dropped.
        QCOMPARE(test::rawExchange(f.port(), get(page + QStringLiteral("?x=ÇAĞ"), test::bearer(c.ownSecret))).status,
                 200);
        QCOMPARE(test::rawExchange(f.port(), get(resultsTarget(kClub, c.own, kRegion))).status, 401);
        QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 2, 5000);
        const QList<QByteArray> first = lines[0].split(' ');
        // Fields are parted by single spaces, so a space inside any of them, as in a club's name,
        // would make more than seven.
        QCOMPARE(first.size(), 7);
        QVERIFY(QDateTime::fromString(QString::fromLatin1(first[0]), Qt::ISODateWithMs).isValid());
        QCOMPARE(first[1], QByteArray("127.0.0.1"));
        QCOMPARE(first[2], QByteArray("GET"));
        QCOMPARE(first[3], page.toUtf8());
        QCOMPARE(first[4], QByteArray("200"));
        QVERIFY(first[5].toLongLong() > 0);
        QVERIFY(first[6].toLongLong() >= 0);
        const QList<QByteArray> second = lines[1].split(' ');
        // Here the club's name stands in the query, and just the page's path may remain in the
        // log.
        QCOMPARE(second[3], web::pages::kResults.toUtf8());
        QCOMPARE(second[4], QByteArray("401"));
        for (const QByteArray& line : lines) {
            QVERIFY(!line.contains(c.ownSecret.toLatin1()));
            QVERIFY(!line.contains(kClub.toUtf8()));
            // The check for the plain name would miss an encoded one, in which ÇAĞ reads
            // %C3%87A%C4%9E; so no percent sign may appear at all.
            QVERIFY(!line.contains("%"));
        }
    }

    void errorPagesNameNoServerPath()
    {
        test::SiteFixture f;
        const Clubs c(f);
        QVERIFY(f.start());
        // A package whose database is none: the import's own message would name the working file.
        const QByteArray archive = QByteArrayLiteral("PK\x03\x04 no archive at all");
        const QByteArray body =
            "--abc\r\nContent-Disposition: form-data; name=\"F200.zip\"; filename=\"F200.zip\"\r\n"
            "Content-Type: text/html\r\n\r\n" +
            archive + "\r\n--abc--\r\n";
        const test::RawAnswer a = test::rawExchange(
            f.port(),
            "POST " + uploadTarget(kClub, kRegion).toUtf8() +
                " HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=abc\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n" + test::bearer(c.ownSecret) + "\r\n" + body);
        // Any error status will do; this test is about what the page says.
        QVERIFY(a.status >= 400);
        // The fixture's root is the folder the site works under, so finding it in the page would
        // mean that a path of the server got out.
        QVERIFY2(!a.body.contains(f.root().toUtf8()), a.body.constData());
        QVERIFY2(!a.body.contains(".partial"), a.body.constData());
        // A package that could not be taken in leaves no file in the inbox either.
        QCOMPARE(f.inboxFiles(), QStringList());
    }
};

ZEP_TEST(SiteSecretTest)

#include "tst_secret.moc"
