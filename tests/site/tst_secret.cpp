// A club's data and its upload only with that club's secret; slow, idle and
// greedy clients on loopback, with small limits so that every case ends soon.
#include "site/lockout.h"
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

// Two clubs in two regions, so that a secret that is valid, but for somebody else, can be tried
// against the first club's data.
const QString kClub = QStringLiteral("ÇAĞ SPOR KULÜBÜ");
const QString kRegion = QStringLiteral("İZMİR");
const QString kOther = QStringLiteral("DOĞU GENÇLİK SPOR");
const QString kOtherRegion = QStringLiteral("ERZURUM");

// Each header in headers must bring its own CRLF, because the CRLF added here is the blank line
// that ends the head. One missing its line end would leave the head unfinished.
QByteArray get(const QString& target, const QByteArray& headers = {})
{
    return "GET " + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

// The name goes in quotes inside the value and the key is padded to four digits: 2 becomes 0002,
// while 9876 stays as it is.
QString resultsTarget(const QString& name, qint64 key, const QString& region)
{
    return web::pageAddress(QString(), web::pages::kResults,
                            {{QStringLiteral("KlAd"), u'"' + name + u'"'},
                             {QStringLiteral("DurumKey"), QString::number(key).rightJustified(4, u'0')},
                             {QStringLiteral("BolgeAd"), region}});
}

// Names the club in the address itself, which lets the site judge a secret from the head, before
// any of the body has come.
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
    // A null address leaves the choice of source to the system. Otherwise the bind must come
    // before connecting, as the source is fixed from then on.
    if (!from.isNull() && !s.bind(from))
        return false;
    s.connectToHost(QHostAddress::LocalHost, port);
    return QTest::qWaitFor([&] { return s.state() == QAbstractSocket::ConnectedState; }, 10000);
}

// Two clubs with persons, a secret each; the site started with the options.
struct Clubs {
    // The order matters: own is added first and so gets key 2, on which the rows of
    // unknownClubsAreAnsweredAsWrongSecrets rely. The persons' names and numbers are the markers
    // that refused answers are searched for, so they must differ between the clubs.
    explicit Clubs(test::SiteFixture& f)
    {
        own = f.addClub(kClub, kRegion);
        other = f.addClub(kOther, kOtherRegion);
        f.addPerson(own, QStringLiteral("ALİ"), QStringLiteral("YILMAZ"), QStringLiteral("SARI KUŞAK"),
                    QStringLiteral("0000042"));
        f.addPerson(other, QStringLiteral("BAŞKA"), QStringLiteral("KULÜPTEN"), QStringLiteral("BEYAZ KUŞAK"),
                    QStringLiteral("0000044"));
        // The secret's text has to be kept from this call, because the office stores a digest from
        // which it cannot be read back.
        ownSecret = f.issueSecret(own);
        otherSecret = f.issueSecret(other);
    }
    qint64 own = 0;
    qint64 other = 0;
    QString ownSecret;
    QString otherSecret;
};

}  // namespace

class SiteSecretTest : public QObject {
    Q_OBJECT
private slots:
    // Crosses four routes with five credentials, which makes 20 rows. "none" has no branch in the
    // test and so leaves the header empty.
    void clubDataOnlyWithTheClubsSecret_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("credential");  // own, other, wrong, malformed, none
        for (const char* route : {"records page", "records file", "results", "club key"})
            for (const char* credential : {"none", "other", "wrong", "malformed", "basic"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(route, credential)))
                    << QString::fromLatin1(route) << QString::fromLatin1(credential);
    }
    void clubDataOnlyWithTheClubsSecret()
    {
        QFETCH(QString, route);
        QFETCH(QString, credential);
        test::SiteFixture f;
        const Clubs c(f);
        QVERIFY(f.start());
        QString target;
        // The last branch takes whatever is not named before it, so a new route in the data
        // function needs a branch here, or its rows would silently test the club key again.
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
        QVERIFY(good.body.contains("KODX"));
        const test::RawAnswer own = test::rawExchange(f.port(), get(target, test::bearer(c.ownSecret)));
        // The very same address answers 200 with the right secret, so a 401 below comes from the
        // credential and not from a mistyped target.
        QCOMPARE(own.status, 200);

        // "wrong" has a secret's length but belongs to no club. "malformed" is the real secret
        // with its last character replaced by Z, so the length still fits. "basic" carries the
        // right secret under another scheme and must fail all the same.
        QByteArray header;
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
        // Lowered before the search because header names and the scheme's name may be written in
        // either case.
        QVERIFY(a.head.toLower().contains("www-authenticate: bearer"));
        // No data of any club: no person, no registry number, no file, no club key.
        for (const QByteArray& data :
             {QByteArray("ALİ"), QByteArray("0000042"), QByteArray("BAŞKA"), QByteArray("0000044"),
              QByteArray("SQLite format"), QByteArray("KODX"), QByteArray("SONUC"), QByteArray("--")})
            QVERIFY2(!a.body.contains(data), a.body.constData());
        QVERIFY(!a.head.toLower().contains("application/octet-stream"));
    }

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

    void newSecretReplacesTheOld()
    {
        test::SiteFixture f;
        const Clubs c(f);
        // Issued a second time for the same club before the site starts, so both requests below
        // meet the replaced secret.
        const QString renewed = f.issueSecret(c.own);
        QVERIFY(renewed != c.ownSecret);
        QVERIFY(f.start());
        const QString target = resultsTarget(kClub, c.own, kRegion);
        QCOMPARE(test::rawExchange(f.port(), get(target, test::bearer(c.ownSecret))).status, 401);
        QCOMPARE(test::rawExchange(f.port(), get(target, test::bearer(renewed))).status, 200);
        // The office keeps no secret, only its digest.
        const QString kept = f.office()
                                 .scalar(QStringLiteral("select Ozet from C_SITE_ANAHTAR where Durum_Key = ?"), {c.own})
                                 .toString();
        // Without this check a missing row would pass the next one, since an empty string differs
        // from the secret too.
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
        // The declared body is never sent. A site that waited for it before deciding would give no
        // 401 here.
        QCOMPARE(a.status, 401);
        // The connection cannot be kept for another request: the ten million announced bytes would
        // be expected first, and whatever came next would be taken for body.
        QVERIFY(a.closed);
        QVERIFY(a.body.contains("alınmadı"));
        // Not even a working file may have been opened. uploadThatBreaksOffLeavesNothing shows
        // that an accepted upload does have one while it runs.
        QCOMPARE(f.inboxFiles(), QStringList());
    }

    // The guessing is locked, not the club: past the limit the address's wrong secrets for that club get 429,
    // while the club's right secret, another club's guesses and requests without a secret go on as before.
    void wrongSecretsLockTheGuessingNotTheClub()
    {
        test::SiteFixture f;
        const Clubs c(f);
        site::SiteOptions o;
        // Three failures are allowed: wrong secrets one to three get 401 and the fourth gets 429.
        // The window of 60 seconds is meant to outlast the test, so that the count does not lapse
        // between the steps.
        o.maxFailedSecrets = 3;
        o.failedSecretWindowMs = 60000;
        QVERIFY(f.start(o));
        const QString target = resultsTarget(kClub, c.own, kRegion);
        const QString other = resultsTarget(kOther, c.other, kOtherRegion);
        // As long as a real secret, so it is refused for its value and not for its shape.
        const QByteArray wrong = test::bearer(QString(64, u'b'));
        // No credential at all is no guess, however often.
        for (int i = 0; i < 12; ++i)
            QCOMPARE(test::rawExchange(f.port(), get(target)).status, 401);
        // Below the limit, at it, one past it.
        QCOMPARE(test::rawExchange(f.port(), get(target, wrong)).status, 401);
        QCOMPARE(test::rawExchange(f.port(), get(target, wrong)).status, 401);
        QCOMPARE(test::rawExchange(f.port(), get(target, wrong)).status, 401);
        QCOMPARE(test::rawExchange(f.port(), get(target, wrong)).status, 429);
        // A request without a secret still gets 401 after the lock, as it is neither counted nor
        // held back.
        QCOMPARE(test::rawExchange(f.port(), get(target)).status, 401);
        // The club's own secret, from the same address, is served.
        const test::RawAnswer right = test::rawExchange(f.port(), get(target, test::bearer(c.ownSecret)));
        QCOMPARE(right.status, 200);
        QVERIFY(right.body.contains("KAYIT YOK"));
        // The other club is not locked for this address.
        QCOMPARE(test::rawExchange(f.port(), get(other, wrong)).status, 401);
        // The count belongs to the pair of club and address. The guess before this line was the
        // first for the other club, so it got 401 although the address was already locked for the
        // first club.
        QCOMPARE(test::rawExchange(f.port(), get(other, test::bearer(c.otherSecret))).status, 200);
        QCOMPARE(test::rawExchange(f.port(), get(web::pages::kClubList)).status, 200);
    }

    void theLockEndsWithItsWindow()
    {
        test::SiteFixture f;
        const Clubs c(f);
        site::SiteOptions o;
        // Long enough that three requests fit in it on a loaded machine.
        o.maxFailedSecrets = 2;
        o.failedSecretWindowMs = 2000;
        QVERIFY(f.start(o));
        const QString target = resultsTarget(kClub, c.own, kRegion);
        const QByteArray wrong = test::bearer(QString(64, u'c'));
        QCOMPARE(test::rawExchange(f.port(), get(target, wrong)).status, 401);
        QCOMPARE(test::rawExchange(f.port(), get(target, wrong)).status, 401);
        QCOMPARE(test::rawExchange(f.port(), get(target, wrong)).status, 429);
        // Once the window has passed, the count starts again.
        QTest::qWait(2300);
        // Two more 401 before the 429 show that the count went back to zero. Had it stayed at its
        // limit of 2, this first request would get 429 already. The wait of 2300 ms leaves 300 ms
        // beyond the window.
        QCOMPARE(test::rawExchange(f.port(), get(target, wrong)).status, 401);
        QCOMPARE(test::rawExchange(f.port(), get(target, wrong)).status, 401);
        QCOMPARE(test::rawExchange(f.port(), get(target, wrong)).status, 429);
    }

    // A table full of live entries (many addresses guessing) unlocks nobody: a client it has no room for is
    // taken as locked, while the right secret still goes through.
    void aFullTableLocksNewGuessers()
    {
        // The table is tried alone, without a site: two failures lock, a window of 60 seconds,
        // room for three entries.
        site::SecretFailures t(2, 60000, 3);
        const QHostAddress a(QStringLiteral("192.0.2.1")), b(QStringLiteral("192.0.2.2")),
            d(QStringLiteral("192.0.2.3")), e(QStringLiteral("192.0.2.4"));
        // failed() records a wrong secret and tells whether the client is locked from then on:
        // false for the first failure, true for the second, which reaches the limit of 2.
        QVERIFY(!t.failed("x", a));
        QVERIFY(t.failed("x", a));
        QVERIFY(t.locked("x", a));
        // One failure each for b and d fills the remaining two places without locking either of
        // them.
        QVERIFY(!t.failed("x", b));
        QVERIFY(!t.failed("x", d));
        QCOMPARE(t.entries(), 3);
        // One more address: no room, and the locked one stays locked.
        QVERIFY(t.locked("x", e));
        // The very first failure of e already reports a lock, and e is not stored: the count of
        // entries stays 3. Making room by dropping an entry could have freed a, the locked one.
        QVERIFY(t.failed("x", e));
        QCOMPARE(t.entries(), 3);
        QVERIFY(t.locked("x", a));
        // An IPv6 client is counted by its /64: another address of the same network is the same client.
        site::SecretFailures six(2, 60000);
        // ::1 and ::ffff share the first 64 bits, 2001:db8:1:2, so the second call is that
        // client's second failure and locks it. The address in 2001:db8:1:3 lies in another
        // network and has no failures.
        QVERIFY(!six.failed("x", QHostAddress(QStringLiteral("2001:db8:1:2::1"))));
        QVERIFY(six.failed("x", QHostAddress(QStringLiteral("2001:db8:1:2::ffff"))));
        QVERIFY(!six.locked("x", QHostAddress(QStringLiteral("2001:db8:1:3::1"))));
    }

    // Which clubs exist is not told: a key, page name or name that no club has is answered exactly as a
    // wrong secret of a real club is, counted the same, locked the same.
    void unknownClubsAreAnsweredAsWrongSecrets_data()
    {
        QTest::addColumn<QString>("known");
        QTest::addColumn<QString>("unknown");
        // The key needs four digits: 2 is padded to Fed0002.ZIP, while 9876 fills the width
        // already.
        const QString fed = QStringLiteral("/db/Fed%1.ZIP");
        QTest::newRow("records file") << fed.arg(2, 4, 10, QChar(u'0')) << fed.arg(9876);
        // Key 1 does exist in the office, but not as a club that can ask for its records, so it
        // must look the same from outside as a key that is in no use.
        QTest::newRow("records file of the federation's own record")
            << fed.arg(2, 4, 10, QChar(u'0')) << fed.arg(1, 4, 10, QChar(u'0'));
        QTest::newRow("records page") << web::pages::records(web::clubWebName(kClub, kRegion, QString()))
                                      << web::pages::records(QStringLiteral("YOKBOYLEKULUP"));
        QTest::newRow("results") << resultsTarget(kClub, 2, kRegion) << resultsTarget(kClub, 9876, kRegion);
        QTest::newRow("club key") << web::pageAddress(QString(), web::pages::kClubKey,
                                                      {{QStringLiteral("KlAd"), u'"' + kClub + u'"'},
                                                       {QStringLiteral("BolgeAd"), kRegion}})
                                  << web::pageAddress(QString(), web::pages::kClubKey,
                                                      {{QStringLiteral("KlAd"), QStringLiteral("\"YOK\"")},
                                                       {QStringLiteral("BolgeAd"), kRegion}});
    }
    void unknownClubsAreAnsweredAsWrongSecrets()
    {
        QFETCH(QString, known);
        QFETCH(QString, unknown);
        test::SiteFixture f;
        const Clubs c(f);
        // The rows are built before there is a fixture, so they carry the key 2 as a constant. If
        // the fixture numbered its clubs differently, the "known" rows would name no real club and
        // the comparison would prove nothing; this check stops that.
        QCOMPARE(c.own, 2);
        site::SiteOptions o;
        // With a limit of 1 a single wrong secret uses up the allowance, so a failure counted
        // twice, or not at all, changes the very next answer.
        o.maxFailedSecrets = 1;
        QVERIFY(f.start(o));
        // Joins status, head and body into one value, so that a difference in any of them, even in
        // a single header, fails the comparison.
        auto shape = [](const test::RawAnswer& a) {
            QByteArray head = a.head;
            return QByteArray::number(a.status) + '\n' + head + '\n' + a.body;
        };
        const QByteArray wrong = test::bearer(QString(64, u'd'));
        // The request without a credential comes first and counts nothing. The wrong secret is
        // then the first failure for both targets. If the unknown one shared the known club's
        // count, it would get 429 here, since the known one was asked just before.
        for (const QByteArray& credential : {QByteArray(), wrong}) {
            const test::RawAnswer k = test::rawExchange(f.port(), get(known, credential));
            const test::RawAnswer u = test::rawExchange(f.port(), get(unknown, credential));
            QCOMPARE(k.status, 401);
            QCOMPARE(shape(u), shape(k));
        }
        // The unknown one was counted once, as the known one was: one more is locked for both alike.
        const test::RawAnswer k = test::rawExchange(f.port(), get(known, wrong));
        const test::RawAnswer u = test::rawExchange(f.port(), get(unknown, wrong));
        QCOMPARE(k.status, 429);
        QCOMPARE(shape(u), shape(k));
        // The club's own secret still opens its route.
        QCOMPARE(test::rawExchange(f.port(), get(known, test::bearer(c.ownSecret))).status, 200);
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
        const QByteArray wrong = test::bearer(QString(64, u'c'));
        for (int i = 0; i < 2; ++i)
            QCOMPARE(test::rawExchange(f.port(), get(target, first + wrong)).status, 401);
        QCOMPARE(test::rawExchange(f.port(), get(target, first + wrong)).status, 429);
        QCOMPARE(test::rawExchange(f.port(), get(target, first + test::bearer(c.ownSecret))).status, 200);
        // Another client behind the same proxy is not locked.
        QCOMPARE(test::rawExchange(f.port(), get(target, "X-Forwarded-For: 10.0.0.2\r\n" + wrong)).status,
                 trusted ? 401 : 429);
        // Two wrong secrets, one locked, one right and one from the other client make five lines.
        // They are waited for because a line may come after its answer.
        QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 5, 5000);
        QCOMPARE(lines[0].split(' ').value(1), trusted ? QByteArray("10.0.0.1") : QByteArray("127.0.0.1"));
    }

    // The scheme's name is not case-sensitive; anything else is no secret.
    void bearerSpellings_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("status");
        QTest::newRow("Bearer") << QByteArray("Authorization: Bearer %s\r\n") << 200;
        QTest::newRow("bearer") << QByteArray("Authorization: bearer %s\r\n") << 200;
        QTest::newRow("BEARER") << QByteArray("Authorization: BEARER %s\r\n") << 200;
        QTest::newRow("name in capitals") << QByteArray("AUTHORIZATION: Bearer %s\r\n") << 200;
        QTest::newRow("blanks around") << QByteArray("Authorization:   Bearer   %s  \r\n") << 200;
        // Scheme and secret run together into one word, so there is no Bearer scheme to recognize,
        // although the secret is right.
        QTest::newRow("no blank after the scheme") << QByteArray("Authorization: Bearer%s\r\n") << 401;
        QTest::newRow("another scheme") << QByteArray("Authorization: Token %s\r\n") << 401;
        // Both headers carry the right secret and it is still refused, with 400 and not 401: the
        // request itself is at fault, not the secret.
        QTest::newRow("given twice") << QByteArray("Authorization: Bearer %s\r\nAuthorization: Bearer %s\r\n") << 400;
    }
    void bearerSpellings()
    {
        QFETCH(QByteArray, header);
        QFETCH(int, status);
        test::SiteFixture f;
        const Clubs c(f);
        QVERIFY(f.start());
        // Fills each %s in the row, which matters for the row that has two.
        header.replace("%s", c.ownSecret.toLatin1());
        QCOMPARE(test::rawExchange(f.port(), get(resultsTarget(kClub, c.own, kRegion), header)).status, status);
    }

    // The whole head within its time of its first byte, however the bytes trickle in: header lines that never
    // end the head, or empty lines before it (which HTTP lets a client send), on a new connection and after an
    // answer on a kept one.
    void headMustArriveWithinItsTime_data()
    {
        QTest::addColumn<bool>("afterAnAnswer");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("trickle");
        QTest::addColumn<QByteArray>("answer");  // what the client gets: a 408, or nothing (no request began)
        // The first write begins a head and the trickle then adds lines without ever sending the
        // blank line that would end it.
        QTest::newRow("header lines") << false << QByteArray("GET /db/klfile.asp HTTP/1.1\r\n")
                                      << QByteArray("X-Slow: 1\r\n") << QByteArray("HTTP/1.1 408");
        QTest::newRow("empty lines") << false << QByteArray("\r\n") << QByteArray("\r\n") << QByteArray("HTTP/1.1 408");
        QTest::newRow("header lines after an answer") << true << QByteArray("GET /db/klfile.asp HTTP/1.1\r\n")
                                                      << QByteArray("X-Slow: 1\r\n") << QByteArray("HTTP/1.1 408");
        // Empty lines alone, after an answer, begin no request, so the connection is closed
        // without a word. On a new connection the same bytes are answered with 408.
        QTest::newRow("empty lines after an answer")
            << true << QByteArray("\r\n") << QByteArray("\r\n") << QByteArray();
    }
    void headMustArriveWithinItsTime()
    {
        QFETCH(bool, afterAnAnswer);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, trickle);
        QFETCH(QByteArray, answer);
        test::SiteFixture f;
        site::SiteOptions o;
        // The two limits lie far apart on purpose. A line every 100 ms keeps restarting a wait of
        // 5000 ms for the next byte, so a close soon after 500 ms can come from the limit on the
        // head alone.
        o.headTimeoutMs = 500;
        o.idleTimeoutMs = 5000;
        QVERIFY(f.start(o));
        QTcpSocket s;
        QVERIFY(connectFrom(s, f.port()));
        QByteArray got;
        connect(&s, &QTcpSocket::readyRead, this, [&] { got += s.readAll(); });
        if (afterAnAnswer) {
            s.write(get(web::pages::kClubList));
            QTRY_VERIFY_WITH_TIMEOUT(test::answerIsWhole(got), 10000);
            // Cleared so that what is collected from here on belongs to the slow head. The loop
            // below also stops at the first byte in got, so the old answer would end it at once.
            got.clear();
        }
        s.write(first);
        // A line every 100 ms: every byte comes well within the idle time, the head never ends.
        int sent = 0;
        // Ends when the site answers or closes, or after 100 lines, which is about 10 seconds.
        // Reaching 100 means that the site did neither, which the check on sent reports.
        for (; sent < 100 && s.state() == QAbstractSocket::ConnectedState && got.isEmpty(); ++sent) {
            s.write(trickle);
            QTest::qWait(100);
        }
        QTRY_VERIFY_WITH_TIMEOUT(s.state() == QAbstractSocket::UnconnectedState, 10000);
        QVERIFY2(sent < 100, "the connection outlived ten head times");
        // For the row that expects nothing, not a single byte may come. startsWith() with an empty
        // value would accept any answer, hence the separate case.
        QVERIFY2(answer.isEmpty() ? got.isEmpty() : got.startsWith(answer), got.left(40).constData());
    }

    void idleKeepAliveIsClosed()
    {
        test::SiteFixture f;
        site::SiteOptions o;
        // The client sends nothing after its one request and never closes, so the end of the
        // connection must come from the site once 300 ms have passed.
        o.idleTimeoutMs = 300;
        QVERIFY(f.start(o));
        QTcpSocket s;
        QVERIFY(connectFrom(s, f.port()));
        QByteArray answer;
        connect(&s, &QTcpSocket::readyRead, this, [&] { answer += s.readAll(); });
        s.write(get(web::pages::kClubList));
        QTRY_VERIFY_WITH_TIMEOUT(test::answerIsWhole(answer), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(s.state() == QAbstractSocket::UnconnectedState, 10000);
    }

    void closedAfterTheAnswerWhenAsked_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("Connection: close")
            << QByteArray("GET /db/klfile.asp HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        // HTTP/1.0 keeps no connection unless asked to, so this request wants a close without
        // naming it.
        QTest::newRow("HTTP/1.0") << QByteArray("GET /db/klfile.asp HTTP/1.0\r\n\r\n");
        // The header is a list of tokens, and close wins over keep-alive wherever it stands.
        // Comparing the whole value with "close" would miss it.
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
        QTRY_VERIFY_WITH_TIMEOUT(closed, 10000);
        // Closing must not cut the answer short: the whole of it has to arrive before the
        // connection ends.
        QVERIFY(test::answerIsWhole(answer));
        QVERIFY(answer.startsWith("HTTP/1.1 200"));
        QVERIFY(answer.toLower().contains("connection: close"));
    }

    void slowUploadBodyIsCutOffAndLeavesNothing()
    {
        test::SiteFixture f;
        const Clubs c(f);
        site::SiteOptions o;
        // The least rate is asked for after a grace of 300 ms. At most 100 rounds of 20 bytes are
        // sent, 2000 of the 100000 declared, so the body can never complete and the test cannot
        // end by an ordinary answer.
        o.minBodyBytesPerSecond = 2000;
        o.bodyGraceMs = 300;
        QVERIFY(f.start(o));
        QTcpSocket s;
        QVERIFY(connectFrom(s, f.port()));
        QByteArray answer;
        connect(&s, &QTcpSocket::readyRead, this, [&] { answer += s.readAll(); });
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
        // The working file may go a moment after the 408 has been sent, so the empty inbox is
        // waited for.
        QTRY_COMPARE_WITH_TIMEOUT(f.inboxFiles(), QStringList(), 5000);
    }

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
            // Waits until the socket has handed all its bytes to the system. abort() discards what
            // is still buffered, and then too little of the body might have reached the site for a
            // working file to appear.
            QTRY_VERIFY_WITH_TIMEOUT(s.bytesToWrite() == 0, 10000);
            // The body's working file is there while the upload goes on.
            QTRY_VERIFY_WITH_TIMEOUT(!f.inboxFiles().isEmpty(), 10000);
            // Drops the connection with 200000 of the million bytes sent, so the site sees an
            // upload end in the middle of its body.
            s.abort();
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.inboxFiles(), QStringList(), 10000);
        // A further request shows that the broken upload did not take the site down with it.
        QCOMPARE(test::rawExchange(f.port(), get(web::pages::kClubList)).status, 200);
    }

    void accessLogHasALineARequestWithoutSecretsOrNames()
    {
        test::SiteFixture f;
        const Clubs c(f);
        QByteArrayList lines;
        site::SiteOptions o;
        o.accessLog = [&lines](const QByteArray& line) { lines.append(line); };
        QVERIFY(f.start(o));
        // The request adds a query with a percent-encoded name to this page. The log has to show
        // the page alone, so the name is kept here for the comparison.
        const QString page = web::pages::records(web::clubWebName(kClub, kRegion, QString()));
        QCOMPARE(test::rawExchange(f.port(), get(page + QStringLiteral("?x=%C3%87A%C4%9E"), test::bearer(c.ownSecret)))
                     .status,
                 200);
        QCOMPARE(test::rawExchange(f.port(), get(resultsTarget(kClub, c.own, kRegion))).status, 401);
        QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 2, 5000);
        const QList<QByteArray> first = lines[0].split(' ');
        // Seven fields parted by single blanks. A blank inside the logged path would raise the
        // number and shift the fields after it.
        QCOMPARE(first.size(), 7);
        QVERIFY(QDateTime::fromString(QString::fromLatin1(first[0]), Qt::ISODateWithMs).isValid());
        QCOMPARE(first[1], QByteArray("127.0.0.1"));
        QCOMPARE(first[2], QByteArray("GET"));
        QCOMPARE(first[3], page.toUtf8());
        QCOMPARE(first[4], QByteArray("200"));
        QVERIFY(first[5].toLongLong() > 0);
        QVERIFY(first[6].toLongLong() >= 0);
        const QList<QByteArray> second = lines[1].split(' ');
        // The club's name, key and region stand in the query of this request, so a log that stops
        // at the page name leaves them out.
        QCOMPARE(second[3], web::pages::kResults.toUtf8());
        QCOMPARE(second[4], QByteArray("401"));
        for (const QByteArray& line : lines) {
            QVERIFY(!line.contains(c.ownSecret.toLatin1()));
            QVERIFY(!line.contains(kClub.toUtf8()));
            // A name could also appear percent-encoded, which the search for its UTF-8 bytes would
            // miss. No percent sign at all rules that out.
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
        // Built by hand, with the closing boundary and below with its exact size as
        // Content-Length, so that the upload is complete and well formed. The refusal then
        // concerns the package and not the way it was sent.
        const QByteArray body =
            "--abc\r\nContent-Disposition: form-data; name=\"F200.zip\"; filename=\"F200.zip\"\r\n"
            "Content-Type: text/html\r\n\r\n" +
            archive + "\r\n--abc--\r\n";
        const test::RawAnswer a = test::rawExchange(
            f.port(),
            "POST " + uploadTarget(kClub, kRegion).toUtf8() +
                " HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=abc\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n" + test::bearer(c.ownSecret) + "\r\n" + body);
        // Any refusal will do here; what counts is that its text holds neither the folder of the
        // site nor the ending of the working file.
        QVERIFY(a.status >= 400);
        QVERIFY2(!a.body.contains(f.root().toUtf8()), a.body.constData());
        QVERIFY2(!a.body.contains(".partial"), a.body.constData());
        // A package that was received whole and then refused must leave the inbox as empty as one
        // that broke off.
        QCOMPARE(f.inboxFiles(), QStringList());
    }
};

ZEP_TEST_BOTH(SiteSecretTest)

#include "tst_secret.moc"
