// Connections: how many one address and everyone may hold, what a refusal costs, and that every state of a
// connection ends. Small limits, so that every case ends soon.
#include "site/listener.h"
#include "sitefixture.h"
#include "support/testmain.h"
#include "web/site.h"

#include <sys/resource.h>
#include <QTcpSocket>
#include <QTest>
#include <memory>
#include <vector>

using namespace zep;

namespace {

QByteArray get(const QString& target, const QByteArray& headers = {})
{
    return "GET " + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

bool connectFrom(QTcpSocket& s, quint16 port, const QHostAddress& from = {})
{
    if (!from.isNull() && !s.bind(from))
        return false;
    s.connectToHost(QHostAddress::LocalHost, port);
    return QTest::qWaitFor([&] { return s.state() == QAbstractSocket::ConnectedState; }, 10000);
}

// One exchange from a chosen loopback address.
test::RawAnswer fetchFrom(quint16 port, const QHostAddress& from, const QByteArray& request)
{
    test::RawAnswer a;
    QTcpSocket s;
    if (!connectFrom(s, port, from))
        return a;
    a.connected = true;
    QObject::connect(&s, &QTcpSocket::readyRead, [&] { a.all += s.readAll(); });
    QObject::connect(&s, &QTcpSocket::disconnected, [&] { a.closed = true; });
    s.write(request);
    (void)QTest::qWaitFor([&] { return a.closed || test::answerIsWhole(a.all); }, 15000);
    if (a.all.startsWith("HTTP/1.1 "))
        a.status = a.all.mid(9, 3).toInt();
    return a;
}

}  // namespace

class SiteLimitsTest : public QObject {
    Q_OBJECT
private slots:
    // One past the per-address limit is closed as it comes, without an answer or a log line, however fast the
    // address comes back; the count goes to the log in one line. Others are served meanwhile, and once the
    // address's connections are gone it is served again.
    void overTheAddressLimitIsClosedAtAccept()
    {
        test::SiteFixture f;
        QByteArrayList lines;
        site::SiteOptions o;
        o.maxPerAddress = 3;
        o.refusalLogIntervalMs = 200;
        o.accessLog = [&lines](const QByteArray& line) { lines.append(line); };
        QVERIFY(f.start(o));
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(std::make_unique<QTcpSocket>());
            QVERIFY(connectFrom(*held.back(), f.port()));
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.server().openConnections(), 3, 5000);
        // As fast as it can: 100 more, each closed at once with nothing written.
        int closedEmpty = 0;
        for (int i = 0; i < 100; ++i) {
            const test::RawAnswer a = fetchFrom(f.port(), {}, get(web::pages::kClubList));
            if (a.closed && a.all.isEmpty())
                ++closedEmpty;
        }
        QCOMPARE(closedEmpty, 100);
        QCOMPARE(f.server().openConnections(), 3);
        QCOMPARE(f.server().refusedConnections(), 100);
        // Another address is served meanwhile.
        QCOMPARE(fetchFrom(f.port(), QHostAddress(QStringLiteral("127.0.0.2")), get(web::pages::kClubList)).status,
                 200);
        // No line a refusal; one line tells them all.
        auto told = [&] {
            QByteArrayList out;
            for (const QByteArray& l : lines)
                if (l.contains(" refused "))
                    out.append(l);
            return out;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!told().isEmpty(), 5000);
        QCOMPARE(told().size(), 1);
        QVERIFY2(told().first().contains(" refused 100 connections "), told().first().constData());
        QCOMPARE(lines.size(), 2);
        // Its places free, the address is served again: below the limit, at it.
        held.clear();
        QTRY_COMPARE_WITH_TIMEOUT(f.server().openConnections(), 0, 5000);
        QCOMPARE(fetchFrom(f.port(), {}, get(web::pages::kClubList)).status, 200);
    }

    // A connection refused with an answer (a bad head, a head too slow) frees its place at once, though its
    // client holds it open: the places go to those who ask rightly.
    void refusedConnectionsFreeTheirPlaceAtOnce()
    {
        test::SiteFixture f;
        site::SiteOptions o;
        o.maxConnections = 3;
        o.maxPerAddress = 100;
        o.lingerMs = 60000;  // far beyond the test: only freeing the place lets the others in
        QVERIFY(f.start(o));
        std::vector<std::unique_ptr<QTcpSocket>> refused;
        for (int i = 0; i < 3; ++i) {
            refused.push_back(std::make_unique<QTcpSocket>());
            QVERIFY(connectFrom(*refused.back(), f.port()));
            refused.back()->write("GET /db/klfile.asp HTTP/1.1\nHost: x\n\n");
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(refused.begin(), refused.end(), [](const auto& s) { return s->bytesAvailable() > 0; }), 10000);
        QCOMPARE(f.server().openConnections(), 0);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(test::rawExchange(f.port(), get(web::pages::kClubList, "Connection: close\r\n")).status, 200);
        for (const auto& s : refused)
            QVERIFY(s->readAll().startsWith("HTTP/1.1 400"));
    }

    // With every place taken by connections that trickle heads in, a new one is still served: the one that has
    // waited longest for its head makes room, not the newest. The slow ones come one by one, so that their
    // ages differ.
    void slowHeadsCannotKeepEveryoneOut()
    {
        test::SiteFixture f;
        site::SiteOptions o;
        o.maxConnections = 4;
        o.maxPerAddress = 100;
        o.headTimeoutMs = 60000;
        o.idleTimeoutMs = 60000;
        QVERIFY(f.start(o));
        std::vector<std::unique_ptr<QTcpSocket>> slow;
        for (int i = 0; i < 4; ++i) {
            slow.push_back(std::make_unique<QTcpSocket>());
            QVERIFY(connectFrom(*slow.back(), f.port()));
            slow.back()->write("GET /db/klfile.asp HTTP/1.1\r\nX-Slow: 1\r\n");
            QTRY_COMPARE_WITH_TIMEOUT(f.server().openConnections(), i + 1, 5000);
            QTest::qWait(30);
        }
        const test::RawAnswer a = test::rawExchange(f.port(), get(web::pages::kClubList, "Connection: close\r\n"));
        QCOMPARE(a.status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(slow[0]->state() == QAbstractSocket::UnconnectedState, 5000);
        for (std::size_t i = 1; i < slow.size(); ++i)
            QCOMPARE(slow[i]->state(), QAbstractSocket::ConnectedState);
        // Full again with one more slow one: the next makes room by the next oldest.
        slow.push_back(std::make_unique<QTcpSocket>());
        QVERIFY(connectFrom(*slow.back(), f.port()));
        slow.back()->write("GET /db/klfile.asp HTTP/1.1\r\nX-Slow: 1\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(f.server().openConnections(), 4, 5000);
        QCOMPARE(test::rawExchange(f.port(), get(web::pages::kClubList, "Connection: close\r\n")).status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(slow[1]->state() == QAbstractSocket::UnconnectedState, 5000);
        for (std::size_t i = 2; i < slow.size(); ++i)
            QCOMPARE(slow[i]->state(), QAbstractSocket::ConnectedState);
    }

    // The cost of a held connection is its memory only: the process takes all the open files the system lets
    // it, and the cap of connections follows.
    void theConnectionCapFollowsTheFileLimit()
    {
        rlimit before{};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &before) == 0);
        if (before.rlim_max < 512 || before.rlim_max == RLIM_INFINITY)
            QSKIP("the hard limit of open files is too small (or none) to try");
        rlimit lowered = before;
        lowered.rlim_cur = before.rlim_max / 2;
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &lowered) == 0);
        QCOMPARE(qulonglong(site::raiseOpenFileLimit()), qulonglong(before.rlim_max));
        rlimit now{};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &now) == 0);
        QCOMPARE(qulonglong(now.rlim_cur), qulonglong(before.rlim_max));
        test::SiteFixture f;
        QVERIFY(f.start());
        QCOMPARE(qulonglong(f.server().maxConnections()), std::min<qulonglong>(before.rlim_max - 128, 1 << 20));
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &before) == 0);
    }

    // 1,100 connections over 100 addresses (11 each, under the per-address limit) trickling heads in: fetches
    // from another address are all served, none turned away.
    void manySlowConnectionsOverManyAddresses()
    {
        rlimit r{};
        ::getrlimit(RLIMIT_NOFILE, &r);
        if (site::raiseOpenFileLimit() < 3000)
            QSKIP("too few open files for 1,100 connections at both ends");
        test::SiteFixture f;
        site::SiteOptions o;
        o.headTimeoutMs = 60000;
        o.idleTimeoutMs = 60000;
        QVERIFY(f.start(o));
        std::vector<std::unique_ptr<QTcpSocket>> slow;
        for (int i = 0; i < 1100; ++i) {
            auto s = std::make_unique<QTcpSocket>();
            QVERIFY(s->bind(QHostAddress(QStringLiteral("127.0.1.%1").arg(1 + i / 11))));
            s->connectToHost(QHostAddress::LocalHost, f.port());
            slow.push_back(std::move(s));
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(slow.begin(), slow.end(),
                        [](const auto& s) { return s->state() == QAbstractSocket::ConnectedState; }),
            30000);
        for (auto& s : slow)
            s->write("GET /db/klfile.asp HTTP/1.1\r\nX-Slow: 1\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(f.server().openConnections(), 1100, 30000);
        int served = 0;
        for (int i = 0; i < 100; ++i)
            served += fetchFrom(f.port(), QHostAddress(QStringLiteral("127.0.2.1")),
                                get(web::pages::kClubList, "Connection: close\r\n"))
                          .status == 200;
        QCOMPARE(served, 100);
        QCOMPARE(f.server().refusedConnections(), 0);
        QVERIFY(std::all_of(slow.begin(), slow.end(),
                            [](const auto& s) { return s->state() == QAbstractSocket::ConnectedState; }));
    }

    // Each state has its deadline, and the log tells each request that ended without its answer.
    void everyStateEndsAndIsLogged_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("clientCloses");
        QTest::addColumn<QByteArray>("line");  // method, route, status of the log line
        // No whole head, no request: counted in the line of refusals.
        QTest::newRow("head cut off by the client")
            << QByteArray("GET /db/klfile.asp HTTP/1.1\r\nX: 1\r\n") << true << QByteArray("1 broken off 499");
        QTest::newRow("head left unfinished")
            << QByteArray("GET /db/klfile.asp HTTP/1.1\r\nX: 1\r\n") << false << QByteArray("1 too slow 408");
        QTest::newRow("request line malformed")
            << QByteArray("GE\x01T /db/klfile.asp") << false << QByteArray("1 malformed 400");
        QTest::newRow("head malformed midway")
            << QByteArray("GET /db/klfile.asp HTTP/1.1\r\nX: 1\n") << false << QByteArray("1 malformed 400");
        // A whole head refused is a request of the log.
        QTest::newRow("whole head refused") << QByteArray("GET /db/klfile.asp HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n")
                                            << false << QByteArray("GET /db/klfile.asp 400");
        QTest::newRow("body left unfinished")
            << QByteArray("POST /db/klfile.asp HTTP/1.1\r\nContent-Length: 50\r\n\r\nabc") << false
            << QByteArray("POST /db/klfile.asp 408");
        QTest::newRow("body cut off by the client")
            << QByteArray("POST /db/klfile.asp HTTP/1.1\r\nContent-Length: 50\r\n\r\nabc") << true
            << QByteArray("POST /db/klfile.asp 499");
        QTest::newRow("no length") << QByteArray("POST /destek/fupload.asp HTTP/1.1\r\nHost: x\r\n\r\n") << false
                                   << QByteArray("POST /destek/fupload.asp 411");
        QTest::newRow("chunked") << QByteArray(
                                        "POST /destek/fupload.asp HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n")
                                 << false << QByteArray("POST /destek/fupload.asp 411");
    }
    void everyStateEndsAndIsLogged()
    {
        QFETCH(QByteArray, sent);
        QFETCH(bool, clientCloses);
        QFETCH(QByteArray, line);
        test::SiteFixture f;
        QByteArrayList lines;
        site::SiteOptions o;
        o.headTimeoutMs = 400;
        o.idleTimeoutMs = 400;
        o.bodyGraceMs = 200;
        o.lingerMs = 300;
        o.refusalLogIntervalMs = 100;
        o.accessLog = [&lines](const QByteArray& l) { lines.append(l); };
        QVERIFY(f.start(o));
        QTcpSocket s;
        QVERIFY(connectFrom(s, f.port()));
        s.write(sent);
        QVERIFY(s.waitForBytesWritten(5000));
        QTest::qWait(50);
        if (clientCloses)
            s.abort();
        // The server ends it by itself when the client does not.
        QTRY_VERIFY_WITH_TIMEOUT(s.state() == QAbstractSocket::UnconnectedState, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 1, 10000);
        if (line.startsWith("1 ")) {
            QVERIFY2(lines.first().contains(" refused 0 connections ") &&
                         lines.first().contains(" 1 ended before a whole head (") && lines.first().contains(line),
                     lines.first().constData());
        } else {
            const QList<QByteArray> fields = lines.first().split(' ');
            QCOMPARE(fields.mid(2, 3).join(' '), line);
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.server().openConnections(), 0, 5000);
    }
};

ZEP_TEST(SiteLimitsTest)

#include "tst_limits.moc"
