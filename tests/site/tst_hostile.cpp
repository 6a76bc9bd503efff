// Requests no program sends: climbing out of the data folder, oversized,
// endless and malformed ones. Each is refused, nothing outside the data folder
// is read or written, and the site goes on answering.
#include "site/guard.h"
#include "sitefixture.h"
#include "support/testmain.h"
#include "web/clubwebname.h"
#include "web/site.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTest>

using namespace zep;

namespace {

// The target goes into the request line byte for byte. A URL class could resolve
// "/db/../../secret.txt" or re-encode "%2F" before sending, and the server would then get a
// different path from the one under test.
QByteArray get(const QByteArray& target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

// The site still answers a plain request after whatever came before.
bool stillAnswering(quint16 port)
{
    // Status 200 alone is not enough: the body must hold FIRST, which the error page for an
    // unreachable registry lacks. So this also shows that the registry can still be read.
    const test::RawAnswer a = test::rawExchange(port, get("/db/klfile.asp"));
    return a.status == 200 && a.body.contains("FIRST");
}

// A connection to the site that gathers everything it is sent and notes when the site closes it.
struct Held {
    QTcpSocket s;
    QByteArray all;
    bool closed = false;
    bool open(quint16 port)
    {
        QObject::connect(&s, &QTcpSocket::readyRead, [this] { all += s.readAll(); });
        QObject::connect(&s, &QTcpSocket::disconnected, [this] { closed = true; });
        s.connectToHost(QHostAddress::LocalHost, port);
        return QTest::qWaitFor([&] { return s.state() == QAbstractSocket::ConnectedState; }, 10000);
    }
};

}  // namespace

class SiteHostileTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this first and then runs the test of the same name once per row. The rows vary
    // how the climb is written (plain dots, encoded dots, encoded slashes and backslashes, a zero
    // byte) and where it stands, in the path or in a query value.
    void pathsAndQueriesCannotLeaveTheDataFolder_data()
    {
        QTest::addColumn<QByteArray>("target");
        // Relative to the data folder the secret is "../secret.txt"; a records file "Fed0002.ZIP" exists.
        const QList<QByteArray> targets = {
            "/../secret.txt",
            "/db/../../secret.txt",
            "/db/..%2F..%2Fsecret.txt",
            "/db/%2e%2e/%2e%2e/secret.txt",
            "/db/..%5C..%5Csecret.txt",
            "/db/Fed..%2F..%2Fsecret.txt",
            "/db/Fed0002.ZIP/../../../secret.txt",
            "/db/Fed0002.ZIP%00.txt",
            "/db/..%2F..%2Fsecret.asp",
            "/destek/../../secret.txt",
            "/destek/%2E%2E%2F%2E%2E%2Fsecret.txt",
            "/destek/zep.exe/../../../secret.txt",
            "/destek/..%2f..%2fsecret.txt%00zep.exe",
            "//secret.txt",
            "/inbox/../../secret.txt",
            "/records/Fed0002.ZIP",
            "/Fed/FedKod.asp?KlAd=%22../../secret.txt%22&BolgeAd=../..",
            "/Fed/FedSonuclar.asp?KlAd=%22X%22&DurumKey=../../secret.txt&BolgeAd=..",
            "/Fed/FedSonuclar.asp?KlAd=%22X%22&DurumKey=..%2F0002&BolgeAd=..%2F..",
            "/db/klfile.asp?file=../../secret.txt",
            "/destek/update.asp?x=../../secret.txt",
        };
        // The target doubles as the row's name, so a failure report shows which request got
        // through.
        for (const QByteArray& t : targets)
            QTest::newRow(t.constData()) << t;
    }
    void pathsAndQueriesCannotLeaveTheDataFolder()
    {
        QFETCH(QByteArray, target);
        test::SiteFixture f;
        const qint64 key = f.addClub(QStringLiteral("ÇAĞ SPOR KULÜBÜ"), QStringLiteral("İZMİR"));
        f.addPerson(key, QStringLiteral("ALİ"), QStringLiteral("YILMAZ"), QStringLiteral("SARI KUŞAK"),
                    QStringLiteral("0000042"));
        const QString secret = f.issueSecret(key);
        QVERIFY(f.start());
        // The club's records file exists in the data folder before the hostile request comes.
        QVERIFY(test::fetchPage(f.url(web::pages::records(web::clubWebName(QStringLiteral("ÇAĞ SPOR KULÜBÜ"),
                                                                           QStringLiteral("İZMİR"), QString()))),
                                {}, test::bearer(secret))
                    .title.startsWith(QLatin1String("KODX")));
        // Taken after the proper records request, so that the comparison further down sees just
        // what the hostile request changed.
        const QStringList outside = f.outsideData();

        const test::RawAnswer a = test::rawExchange(f.port(), get(target));
        QVERIFY(a.connected);
        // Which status comes is left open, as some targets are well-formed pages with odd query
        // values. What counts is that an answer came and what it holds.
        QVERIFY2(a.status > 0, a.all.constData());
        QVERIFY(!a.all.contains(test::SiteFixture::secret()));
        // No file at all: neither the secret nor a database nor the release is handed out.
        QVERIFY(!a.head.toLower().contains("application/octet-stream"));
        // SQLite database files begin with these words, so a database sent under some other
        // content type is caught as well.
        QVERIFY(!a.body.startsWith("SQLite format"));
        QCOMPARE(f.outsideData(), outside);
        QVERIFY(stillAnswering(f.port()));
    }

    void uploadLargerThanTheCapIsRefusedUnread()
    {
        test::SiteFixture f;
        f.addClub(QStringLiteral("ÇAĞ SPOR KULÜBÜ"), QStringLiteral("İZMİR"));
        site::SiteOptions o;
        // The cap is 1 MiB, while the request declares 10737418240 bytes, which is 10 GiB or 10240
        // times as much. The declared number is enough for the refusal.
        o.maxUploadBytes = 1 << 20;
        QVERIFY(f.start(o));
        // Only the head is sent: the answer must come without the body.
        const test::RawAnswer a =
            test::rawExchange(f.port(),
                              "POST /destek/fupload.asp?kod=1&klp=X&blg=Y&donem=052015 HTTP/1.1\r\nHost: x\r\n"
                              "Content-Type: multipart/form-data; boundary=abc\r\nContent-Length: 10737418240\r\n\r\n");
        QCOMPARE(a.status, 413);
        // The client still owes the declared body, so the connection cannot be used for a further
        // request and has to end.
        QVERIFY(a.closed);
        QCOMPARE(f.inboxFiles(), QStringList());
        QVERIFY(stillAnswering(f.port()));
    }

    void uploadThatGoesOnPastTheCapIsCutOff()
    {
        test::SiteFixture f;
        site::SiteOptions o;
        o.maxUploadBytes = 64 * 1024;
        QVERIFY(f.start(o));
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, f.port());
        // qWaitFor keeps the event loop turning while it waits, and the socket needs that loop to
        // connect and to emit its signals.
        QVERIFY(QTest::qWaitFor([&] { return s.state() == QAbstractSocket::ConnectedState; }, 10000));
        bool closed = false;
        QByteArray answer;
        connect(&s, &QTcpSocket::disconnected, this, [&] { closed = true; });
        connect(&s, &QTcpSocket::readyRead, this, [&] { answer += s.readAll(); });
        // Chunked: a body with no declared end.
        s.write(
            "POST /destek/fupload.asp?kod=1 HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
            "Content-Type: multipart/form-data; boundary=abc\r\n\r\n");
        // A chunk's length is written in hexadecimal: "4000" is 0x4000, or 16384 bytes, and must
        // agree with the filler's size. Four such chunks already make up the 64 KiB cap.
        const QByteArray chunk = "4000\r\n" + QByteArray(0x4000, 'A') + "\r\n";
        // At most 4 MiB are offered, far past the cap; the server must close long before.
        for (int i = 0; i < 256 && !closed && s.state() == QAbstractSocket::ConnectedState; ++i) {
            s.write(chunk);
            // Without this wait the loop would only fill the socket's buffer: nothing would be
            // sent and the lambda that sets closed could not run.
            QTest::qWait(1);
        }
        QVERIFY(QTest::qWaitFor([&] { return closed; }, 15000));
        // The status is 411, not the 413 of the declared upload: what is refused here is a body
        // that comes without a Content-Length.
        QVERIFY2(answer.startsWith("HTTP/1.1 411"), answer.left(40).constData());
        QCOMPARE(f.inboxFiles(), QStringList());
        QVERIFY(stillAnswering(f.port()));
    }

    void stalledRequestIsClosed()
    {
        test::SiteFixture f;
        site::SiteOptions o;
        // A short limit keeps the test quick. The 15 seconds allowed below leave a wide margin
        // over these 300 ms on a slow machine.
        o.idleTimeoutMs = 300;
        QVERIFY(f.start(o));
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, f.port());
        QVERIFY(QTest::qWaitFor([&] { return s.state() == QAbstractSocket::ConnectedState; }, 10000));
        // Half a body, then nothing more.
        s.write(
            "POST /destek/fupload.asp?kod=1 HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n"
            "Content-Type: multipart/form-data; boundary=abc\r\n\r\n--abc\r\n");
        // Of the 5000 bytes declared, seven are sent ("--abc" and a line end). The test does not
        // close the socket itself, so reaching this state means that the server ended the wait.
        QVERIFY(QTest::qWaitFor([&] { return s.state() == QAbstractSocket::UnconnectedState; }, 15000));
        QCOMPARE(f.inboxFiles(), QStringList());
        QVERIFY(stillAnswering(f.port()));
    }

    void malformedHeads_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        // No empty line ever ends this head, so the server must stop by size; otherwise it would
        // go on buffering for as long as bytes come.
        QTest::newRow("head without end")
            << QByteArray("GET /db/klfile.asp HTTP/1.1\r\nX: " + QByteArray(100000, 'a')) << 431;
        // With two lengths the body "abcdef" could end after five bytes or after six, and in the
        // first case the "f" would be taken for the start of a next request. The server must
        // refuse rather than choose.
        QTest::newRow("two lengths") << QByteArray(
                                            "POST /destek/fupload.asp HTTP/1.1\r\nContent-Length: 5\r\n"
                                            "Content-Length: 6\r\n\r\nabcdef")
                                     << 400;
        QTest::newRow("negative length") << QByteArray(
                                                "POST /destek/fupload.asp HTTP/1.1\r\nContent-Length: -5\r\n\r\n")
                                         << 400;
        QTest::newRow("post without length")
            << QByteArray("POST /destek/fupload.asp HTTP/1.1\r\nHost: x\r\n\r\n") << 411;
        QTest::newRow("no request line") << QByteArray("HELLO\r\n\r\n") << 400;
    }
    void malformedHeads()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        test::SiteFixture f;
        QVERIFY(f.start());
        const test::RawAnswer a = test::rawExchange(f.port(), request);
        QCOMPARE(a.status, status);
        // None of these requests asks for the connection to be closed. The server does so itself,
        // since after a broken head it cannot tell where a next request would begin.
        QVERIFY(a.closed);
        QVERIFY(stillAnswering(f.port()));
    }

    void requestsFollowingEachOtherOnOneConnection()
    {
        test::SiteFixture f;
        QVERIFY(f.start());
        Held c;
        QVERIFY(c.open(f.port()));
        // A body whose bytes look like a request, a stray empty line, then two real requests, all in one
        // write: the guard must count the body as body and take each following head as a head.
        const QByteArray body = "GET /destek/zep.exe HTTP/1.1\r\n\r\n";
        c.s.write("POST /db/klfile.asp HTTP/1.1\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
                  body + "\r\n" + "GET /destek/update.asp HTTP/1.1\r\n\r\n" + "GET /db/klfile.asp HTTP/1.1\r\n\r\n");
        QVERIFY(QTest::qWaitFor(
            [&] { return c.closed || (c.all.count("HTTP/1.1 ") == 3 && c.all.endsWith("</body></html>\r\n")); },
            15000));
        QCOMPARE(c.all.count("HTTP/1.1 "), 3);
        QVERIFY(c.all.startsWith("HTTP/1.1 405"));
        QVERIFY(c.all.contains("<title>SURUM YOK</title>"));
        QVERIFY(c.all.contains("FIRST"));
        QVERIFY(!c.all.contains("HTTP/1.1 404"));
    }

    // Requests sent one after another without waiting (pipelined), in one write or in pieces that end inside a
    // head: each is answered once, in its order, with its own page, and a request sent later on the same
    // connection gets its own answer too.
    void pipelinedRequestsAreEachAnsweredOnceInOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("piece");  // bytes a write; 0: all in one
        QTest::newRow("three at once") << 3 << 0;
        QTest::newRow("300 at once") << 300 << 0;
        QTest::newRow("300 in pieces of 1000 bytes") << 300 << 1000;
        QTest::newRow("40 in pieces of 7 bytes") << 40 << 7;
    }
    void pipelinedRequestsAreEachAnsweredOnceInOrder()
    {
        QFETCH(int, count);
        QFETCH(int, piece);
        test::SiteFixture f;
        QVERIFY(f.start());
        Held c;
        QVERIFY(c.open(f.port()));
        const QByteArray update = "GET /destek/update.asp HTTP/1.1\r\nHost: x\r\n\r\n";
        const QByteArray list = "GET /db/klfile.asp HTTP/1.1\r\nHost: x\r\n\r\n";
        QByteArray requests;
        for (int i = 0; i < count; ++i)
            requests += i % 3 == 2 ? list : update;
        if (piece == 0) {
            c.s.write(requests);
        } else {
            for (qsizetype i = 0; i < requests.size() && !c.closed; i += piece) {
                c.s.write(requests.mid(i, piece));
                QVERIFY(c.s.waitForBytesWritten(5000));
                QTest::qWait(1);
            }
        }
        auto answers = [&] {
            QList<QByteArray> out;
            for (qsizetype at = c.all.indexOf("HTTP/1.1 "); at >= 0;) {
                const qsizetype next = c.all.indexOf("HTTP/1.1 ", at + 1);
                out.append(c.all.mid(at, next < 0 ? -1 : next - at));
                at = next;
            }
            return out;
        };
        QVERIFY2(QTest::qWaitFor(
                     [&] { return c.closed || (answers().size() == count && test::answerIsWhole(answers().last())); },
                     30000),
                 qPrintable(QString::number(answers().size())));
        c.s.write("GET /destek/update.asp HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(c.closed, 15000);
        const QList<QByteArray> got = answers();
        QCOMPARE(got.size(), count + 1);
        for (int i = 0; i <= count; ++i) {
            const bool isList = i < count && i % 3 == 2;
            QVERIFY2(got[i].startsWith("HTTP/1.1 200"), qPrintable(QString::number(i)));
            QVERIFY2(got[i].contains(isList ? "FIRST" : "<title>SURUM YOK</title>"), qPrintable(QString::number(i)));
        }
        QCOMPARE(f.server().queuedRequests(), 0);
    }

    // However many requests a client sends ahead without reading its answers, the site holds only a few of
    // them at a time; the rest wait unread in the network until the client takes its answers.
    void aClientThatReadsNothingHoldsFewRequests()
    {
        test::SiteFixture f;
        // A club list of some 20 KB: what the network holds of the answers is soon full, however large the
        // system lets its buffers grow.
        for (int i = 0; i < 300; ++i)
            f.addClub(QStringLiteral("DENEME %1 ZORVAN GENÇLİK SPOR KULÜBÜ").arg(i), QStringLiteral("ANKARA"));
        site::SiteOptions o;
        o.idleTimeoutMs = 60000;
        o.answerTimeoutMs = 60000;
        QByteArrayList lines;
        o.accessLog = [&lines](const QByteArray& l) { lines.append(l); };
        QVERIFY(f.start(o));
        QTcpSocket s;
        s.setReadBufferSize(1);
        s.connectToHost(QHostAddress::LocalHost, f.port());
        QVERIFY(QTest::qWaitFor([&] { return s.state() == QAbstractSocket::ConnectedState; }, 10000));
        const QByteArray request = "GET /db/klfile.asp HTTP/1.1\r\nHost: x\r\n\r\n";
        const int count = 3000;
        s.write(request.repeated(count));
        int most = 0;
        qint64 before = -1;
        // Until the site takes no more: its answers fill what the network holds for a client that reads none.
        for (int quiet = 0; quiet < 20;) {
            QTest::qWait(50);
            most = std::max(most, f.server().queuedRequests());
            quiet = lines.size() == before ? quiet + 1 : 0;
            before = lines.size();
        }
        QVERIFY2(lines.size() < count, qPrintable(QString::number(lines.size())));
        QVERIFY2(most <= site::kMostQueuedRequests, qPrintable(QString::number(most)));
        QCOMPARE(s.state(), QAbstractSocket::ConnectedState);
        // Once it reads, every request is answered.
        qInfo("taken before the client read: %lld of %d requests, at most %d held", qint64(lines.size()), count, most);
        s.setReadBufferSize(0);
        QByteArray answers;
        connect(&s, &QTcpSocket::readyRead, this, [&] { answers += s.readAll(); });
        QTRY_COMPARE_WITH_TIMEOUT(answers.count("HTTP/1.1 200"), qsizetype(count), 120000);
    }

    void registryOutOfReachGivesAnErrorPageNotACrash()
    {
        test::SiteFixture f;
        f.addClub(QStringLiteral("ÇAĞ SPOR KULÜBÜ"), QStringLiteral("İZMİR"));
        QVERIFY(f.start());
        const QString away = f.officePath() + QStringLiteral(".away");
        // The file goes away while the site is already running, so the failure arises at the
        // request and not at the start.
        QVERIFY(QFile::rename(f.officePath(), away));
        const test::RawAnswer a = test::rawExchange(f.port(), get("/db/klfile.asp"));
        QCOMPARE(a.status, 503);
        QVERIFY(a.body.contains("<title>HATA</title>"));
        QVERIFY(!a.body.contains("FIRST"));
        // Once the file is back, the same running server must answer again without a restart.
        QVERIFY(QFile::rename(away, f.officePath()));
        QVERIFY(stillAnswering(f.port()));
    }

    void getOnTheUploadPageAndPostElsewhereAreRefused()
    {
        test::SiteFixture f;
        QVERIFY(f.start());
        QCOMPARE(test::rawExchange(f.port(), get("/destek/fupload.asp?kod=1")).status, 405);
        // The length matches the three bytes sent, so the request is well formed and the method is
        // the one thing left to refuse.
        QCOMPARE(test::rawExchange(f.port(),
                                   "POST /db/klfile.asp HTTP/1.1\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc")
                     .status,
                 405);
        QCOMPARE(f.inboxFiles(), QStringList());
    }
};

ZEP_TEST(SiteHostileTest)

#include "tst_hostile.moc"
