// 200 clubs at once against the real zepsite program on a loopback port: each
// asks for the club list and then its records page, three rounds. Every answer
// must be right; the server's memory is printed after each round and may not
// keep growing.
#include "site/office.h"
#include "sitefixture.h"
#include "support/testmain.h"
#include "web/site.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>
#include <functional>

using namespace zep;

namespace {

constexpr int kClubs = 200;
constexpr int kRounds = 3;

qint64 rssKiB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// One request on a connection of its own; done() once the answer is whole or the connection ends.
class Exchange : public QObject {
public:
    Exchange(quint16 port, const QByteArray& target, std::function<void(const QByteArray&)> done,
             const QByteArray& headers = {})
        : done_(std::move(done))
    {
        connect(&s_, &QTcpSocket::connected, this, [this, target, headers] {
            s_.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n");
        });
        connect(&s_, &QTcpSocket::readyRead, this, [this] {
            buf_ += s_.readAll();
            if (test::answerIsWhole(buf_))
                finish();
        });
        connect(&s_, &QTcpSocket::disconnected, this, [this] { finish(); });
        connect(&s_, &QTcpSocket::errorOccurred, this, [this] { finish(); });
        s_.connectToHost(QHostAddress::LocalHost, port);
    }

private:
    void finish()
    {
        if (finished_)
            return;
        finished_ = true;
        s_.abort();
        done_(buf_);
    }

    QTcpSocket s_;
    QByteArray buf_;
    bool finished_ = false;
    std::function<void(const QByteArray&)> done_;
};

QString titleOf(const QByteArray& answer)
{
    const qsizetype a = answer.indexOf("<title>");
    const qsizetype b = answer.indexOf("</title>");
    return a < 0 || b < a ? QString() : QString::fromUtf8(answer.mid(a + 7, b - a - 7));
}

}  // namespace

class SiteLoadTest : public QObject {
    Q_OBJECT
private slots:
    void twoHundredClubsAtOnce()
    {
        test::SiteFixture f;
        QList<site::Club> clubs;
        QHash<qint64, QByteArray> secrets;
        {
            db::Transaction tx(f.office());
            for (int i = 0; i < kClubs; ++i) {
                site::Club c;
                c.name = QStringLiteral("YÜK DENEME SPOR KULÜBÜ %1").arg(i);
                c.region = i % 2 ? QStringLiteral("İZMİR") : QStringLiteral("ANKARA");
                c.key = f.addClub(c.name, c.region);
                for (int p = 0; p < 5; ++p)
                    f.addPerson(c.key, QStringLiteral("SPORCU%1").arg(p), QStringLiteral("KULÜP%1").arg(i),
                                QStringLiteral("SARI KUŞAK"), QString::number(i * 10 + p).rightJustified(7, u'0'));
                clubs.append(c);
            }
            tx.commit();
        }
        for (const site::Club& c : clubs)
            secrets.insert(c.key, test::bearer(f.issueSecret(c.key)));

        QProcess site;
        // The package test runs these tests from a copy, under the service's sandbox.
        site.setProgram(qEnvironmentVariable("ZEPSITE_BINARY", QStringLiteral(ZEPSITE_BINARY)));
        site.setArguments({QStringLiteral("--db"), f.officePath(), QStringLiteral("--data"), f.data(),
                           QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                           // Every club comes from the one loopback address here.
                           QStringLiteral("--max-per-address"), QString::number(4 * kClubs),
                           QStringLiteral("--access-log"), QStringLiteral("/dev/null")});
        site.start();
        QVERIFY(site.waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([&] { return site.canReadLine() || site.state() != QProcess::Running; }, 20000));
        const QByteArray line = site.readLine().trimmed();
        const quint16 port = quint16(line.mid(line.lastIndexOf(':') + 1).toUInt());
        QVERIFY2(port != 0, line.constData());

        QList<qint64> rss;
        for (int round = 1; round <= kRounds; ++round) {
            int listsRight = 0, pagesRight = 0, answered = 0;
            QList<Exchange*> live;
            QElapsedTimer clock;
            clock.start();
            for (const site::Club& c : clubs) {
                live.append(new Exchange(port, "/db/klfile.asp", [&, c](const QByteArray& a) {
                    ++answered;
                    if (a.startsWith("HTTP/1.1 200") && a.count("<br>") == kClubs + 1 &&
                        a.contains((c.region + u' ' + c.name).toUtf8()))
                        ++listsRight;
                    // The club goes on to its records page once it has the list, as the program does.
                    live.append(new Exchange(
                        port, web::pages::records(c.webName()).toUtf8(),
                        [&, c](const QByteArray& r) {
                            ++answered;
                            const QString t = titleOf(r);
                            if (t.startsWith(QLatin1String("KODX")) && t.mid(18, 4) == c.federationKey())
                                ++pagesRight;
                        },
                        secrets.value(c.key)));
                }));
            }
            QVERIFY(QTest::qWaitFor([&] { return answered == 2 * kClubs; }, 240000));
            const qint64 ms = clock.elapsed();
            qDeleteAll(live);
            rss.append(rssKiB(site.processId()));
            qInfo("round %d: %d clubs, %d answers in %lld ms, server memory %lld KiB", round, kClubs, answered, ms,
                  rss.last());
            QCOMPARE(listsRight, kClubs);
            QCOMPARE(pagesRight, kClubs);
        }
        site.terminate();
        QVERIFY(site.waitForFinished(20000));
        // The first round makes the records files; after it the memory stays where it was. Under
        // AddressSanitizer freed memory is held back on purpose, so there the figures are only printed.
        QVERIFY(rss.first() > 0);
#if defined(__SANITIZE_ADDRESS__)
        return;
#endif
        QVERIFY2(rss.last() - rss[1] < 16 * 1024,
                 qPrintable(QStringLiteral("%1 KiB after round 2, %2 KiB after round 3").arg(rss[1]).arg(rss.last())));
    }
};

ZEP_TEST_BOTH(SiteLoadTest)

#include "tst_load.moc"
