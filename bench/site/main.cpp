// The federation site (the real zepsite program) on loopback, each figure
// beside a baseline measured in the same run:
//  1. requests per second for the club list and for the records file of a
//     club of 200 and of 20,000 persons (unchanged since the last request),
//     against Python's http.server serving a static file of the same size
//     (goal: 0.5 of it or more);
//  2. page fetches while 1,100 slow connections each send a header line every
//     4 s, against the same fetches with no one else there (goal: 99% within 1 s);
//  3. the server's memory with 12 unfinished 60 MB uploads, against its memory
//     before they came (goal: under 200 MB).
// Every request has a connection of its own, as http.server (HTTP/1.0) closes
// after each answer. Bounded: a fixed number of requests, each part with a deadline.
// Usage: bench_site [requests]

#include "data/db.h"
#include "data/reference.h"
#include "data/schema.h"
#include "site/office.h"
#include "site/secrets.h"
#include "support/bench.h"
#include "web/clubwebname.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace zep;

namespace {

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

// One GET on a connection of its own, from an address of the loopback network.
class Fetch : public QObject {
public:
    Fetch(quint16 port, const QByteArray& request, std::function<void(bool, qint64)> done,
          const QHostAddress& from = {})
        : done_(std::move(done))
    {
        clock_.start();
        connect(&s_, &QTcpSocket::connected, this, [this, request] { s_.write(request); });
        connect(&s_, &QTcpSocket::readyRead, this, [this] {
            buf_ += s_.readAll();
            if (whole())
                finish(true);
        });
        connect(&s_, &QTcpSocket::disconnected, this, [this] { finish(whole()); });
        connect(&s_, &QTcpSocket::errorOccurred, this, [this] { finish(whole()); });
        if (!from.isNull())
            s_.bind(from);
        s_.connectToHost(QHostAddress::LocalHost, port);
    }

private:
    bool whole() const
    {
        const qsizetype end = buf_.indexOf("\r\n\r\n");
        if (end < 0 || !buf_.startsWith("HTTP/1.") || buf_.mid(9, 3) != "200")
            return false;
        const QByteArray head = buf_.left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        if (at < 0)
            return false;
        const qint64 n = head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        return buf_.size() >= end + 4 + n;
    }
    void finish(bool ok)
    {
        if (finished_)
            return;
        finished_ = true;
        const qint64 ms = clock_.elapsed();
        s_.abort();
        done_(ok, ms);
    }

    QTcpSocket s_;
    QByteArray buf_;
    QElapsedTimer clock_;
    bool finished_ = false;
    std::function<void(bool, qint64)> done_;
};

// Requests per second of `total` requests, `parallel` at a time; 0 when any failed or the time ran out.
double rate(quint16 port, const QByteArray& request, int total, int parallel = 8)
{
    int started = 0, done = 0, failed = 0;
    // The queued starts die with this call: none runs into the next one.
    QObject scope;
    std::vector<std::unique_ptr<Fetch>> live;
    std::function<void()> next = [&] {
        if (started >= total)
            return;
        ++started;
        live.push_back(std::make_unique<Fetch>(port, request, [&](bool ok, qint64) {
            ++done;
            if (!ok)
                ++failed;
            QMetaObject::invokeMethod(&scope, next, Qt::QueuedConnection);
        }));
    };
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < parallel; ++i)
        next();
    const bool all = QTest::qWaitFor([&] { return done == total; }, 120000);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    live.clear();
    return all && failed == 0 ? total / seconds : 0;
}

struct Server {
    QProcess process;
    quint16 port = 0;
    bool start(const QString& program, const QStringList& args, const QRegularExpression& portLine)
    {
        process.setProgram(program);
        process.setArguments(args);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start();
        if (!process.waitForStarted(10000))
            return false;
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 && process.state() == QProcess::Running) {
            process.waitForReadyRead(200);
            out += process.readAll();
            const auto m = portLine.match(QString::fromUtf8(out));
            if (m.hasMatch()) {
                port = quint16(m.captured(1).toUInt());
                return true;
            }
        }
        std::fprintf(stderr, "%s\n", out.constData());
        return false;
    }
    ~Server()
    {
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
        process.waitForFinished(5000);
    }
};

QByteArray get(const QString& target, const QByteArray& headers = {})
{
    return "GET " + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n";
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int requests = argc > 1 ? std::max(50, atoi(argv[1])) : 400;
    QTemporaryDir dir;
    const QString officePath = dir.filePath(QStringLiteral("office.mdb"));
    const QString data = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    site::Club small, big;
    QString smallSecret, bigSecret;
    {
        auto c = db::Connection::open(officePath, db::OpenMode::Create);
        db::schema::ensureClub(*c);
        db::fillReference(*c);
        small.key = db::addClub(*c, QStringLiteral("KÜÇÜK SPOR KULÜBÜ"), QStringLiteral("İZMİR"));
        big.key = db::addClub(*c, QStringLiteral("BÜYÜK SPOR KULÜBÜ"), QStringLiteral("ANKARA"));
        for (int i = 0; i < 60; ++i)
            db::addClub(*c, QStringLiteral("DİĞER SPOR KULÜBÜ %1").arg(i), QStringLiteral("BURSA"));
        bench::generatePersons(*c, 20200);
        c->exec(QStringLiteral("update C_MUSTERI set Client_Key = ? where Musteri_Key <= 200"), {small.key});
        c->exec(QStringLiteral("update C_MUSTERI set Client_Key = ? where Musteri_Key > 200"), {big.key});
        small.name = QStringLiteral("KÜÇÜK SPOR KULÜBÜ");
        small.region = QStringLiteral("İZMİR");
        big.name = QStringLiteral("BÜYÜK SPOR KULÜBÜ");
        big.region = QStringLiteral("ANKARA");
        smallSecret = site::issueClubSecret(*c, small.key, data);
        bigSecret = site::issueClubSecret(*c, big.key, data);
    }
    // The registry as it stands between the office's sessions: written a while ago.
    {
        QFile f(officePath);
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }

    Server site;
    if (!site.start(QStringLiteral(ZEPSITE_BINARY),
                    {QStringLiteral("--db"), officePath, QStringLiteral("--data"), data, QStringLiteral("--listen"),
                     QStringLiteral("127.0.0.1:0"), QStringLiteral("--access-log"), QStringLiteral("/dev/null"),
                     QStringLiteral("--max-per-address"), QStringLiteral("64")},
                    QRegularExpression(QStringLiteral("zepsite: http://127\\.0\\.0\\.1:([0-9]+)")))) {
        std::fprintf(stderr, "zepsite did not start\n");
        return 1;
    }
    const QByteArray smallAuth = "Authorization: Bearer " + smallSecret.toLatin1() + "\r\n";
    const QByteArray bigAuth = "Authorization: Bearer " + bigSecret.toLatin1() + "\r\n";
    const QString smallFile = QStringLiteral("/db/Fed") + small.federationKey() + QStringLiteral(".ZIP");
    const QString bigFile = QStringLiteral("/db/Fed") + big.federationKey() + QStringLiteral(".ZIP");

    // The files are made once (and the answers' sizes taken) before anything is timed.
    auto sizeOf = [&](const QByteArray& request) -> qint64 {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, site.port);
        s.waitForConnected(10000);
        s.write(request);
        QByteArray all;
        while (s.waitForReadyRead(60000))
            all += s.readAll();
        const qsizetype end = all.indexOf("\r\n\r\n");
        return end < 0 || !all.startsWith("HTTP/1.1 200") ? -1 : all.size() - end - 4;
    };
    const qint64 listSize = sizeOf(get(QStringLiteral("/db/klfile.asp")));
    const qint64 smallSize = sizeOf(get(smallFile, smallAuth));
    const qint64 bigSize = sizeOf(get(bigFile, bigAuth));
    if (listSize <= 0 || smallSize <= 0 || bigSize <= 0) {
        std::fprintf(stderr, "the site did not answer\n");
        return 1;
    }

    const QString statics = dir.filePath(QStringLiteral("static"));
    QDir().mkpath(statics);
    for (const auto& [name, size] :
         {std::pair{QStringLiteral("list"), listSize}, std::pair{QStringLiteral("small"), smallSize},
          std::pair{QStringLiteral("big"), bigSize}}) {
        QFile f(QDir(statics).filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(size, 'x'));
    }
    Server python;
    if (!python.start(
            QStringLiteral("python3"),
            {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("--bind"),
             QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), statics, QStringLiteral("0")},
            QRegularExpression(QStringLiteral("port ([0-9]+)")))) {
        std::fprintf(stderr, "python3 -m http.server did not start\n");
        return 1;
    }

    std::printf("1. requests per second, %d requests, 8 at a time, a connection each\n", requests);
    std::printf("   %-34s %10s %10s %7s\n", "", "zepsite", "static", "ratio");
    struct Case {
        const char* name;
        QByteArray request;
        QString staticName;
        int total;
    };
    const std::vector<Case> cases = {
        {"club list (62 clubs)", get(QStringLiteral("/db/klfile.asp")), QStringLiteral("list"), requests},
        {"records file, 200 persons", get(smallFile, smallAuth), QStringLiteral("small"), requests},
        {"records file, 20,000 persons", get(bigFile, bigAuth), QStringLiteral("big"), std::max(20, requests / 8)},
    };
    for (const Case& c : cases) {
        // Taken in turn, so that a moment of load falls on both.
        const double a1 = rate(site.port, c.request, c.total / 2);
        const double b1 = rate(python.port, get(u'/' + c.staticName), c.total / 2);
        const double a2 = rate(site.port, c.request, c.total / 2);
        const double b2 = rate(python.port, get(u'/' + c.staticName), c.total / 2);
        const double a = (a1 + a2) / 2, b = (b1 + b2) / 2;
        std::printf("   %-34s %10.1f %10.1f %7.2f\n", c.name, a, b, b > 0 ? a / b : 0.0);
    }

    // 2. Pages under slow connections: 1,100 connections from 69 loopback addresses (16 each, the site's
    // default per address being 16 and here set to 64) each send a header line every 4 s.
    std::printf("2. club list fetches, one every 50 ms for 10 s\n");
    auto fetchesFor = [&](int ms) {
        std::vector<qint64> times;
        int failed = 0;
        std::vector<std::unique_ptr<Fetch>> live;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            live.push_back(
                std::make_unique<Fetch>(site.port, get(QStringLiteral("/db/klfile.asp")), [&](bool ok, qint64 took) {
                    if (ok)
                        times.push_back(took);
                    else
                        ++failed;
                }));
            QTest::qWait(50);
        }
        // A fetch still unanswered after the wait counts as one not answered within 1 s.
        if (!QTest::qWaitFor([&] { return int(times.size()) + failed == int(live.size()); }, 15000))
            std::fprintf(stderr, "some page fetches got no answer within 15 s\n");
        const int n = int(live.size());
        const int fast = int(std::count_if(times.begin(), times.end(), [](qint64 x) { return x <= 1000; }));
        std::sort(times.begin(), times.end());
        return std::tuple<int, int, qint64>(n, fast, times.empty() ? -1 : times[times.size() / 2]);
    };
    const auto [n0, fast0, median0] = fetchesFor(10000);
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    int opened = 0;
    for (int i = 0; i < 1100; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->bind(QHostAddress(QStringLiteral("127.0.1.%1").arg(1 + i / 16)));
        s->connectToHost(QHostAddress::LocalHost, site.port);
        slow.push_back(std::move(s));
    }
    // How many opened is printed beside the figures.
    (void)QTest::qWaitFor(
        [&] {
            opened = int(std::count_if(slow.begin(), slow.end(),
                                       [](const auto& s) { return s->state() == QAbstractSocket::ConnectedState; }));
            return opened == int(slow.size());
        },
        10000);
    for (auto& s : slow)
        s->write("GET /db/klfile.asp HTTP/1.1\r\n");
    QTimer drip;
    int line = 0;
    QObject::connect(&drip, &QTimer::timeout, [&] {
        ++line;
        for (auto& s : slow)
            if (s->state() == QAbstractSocket::ConnectedState)
                s->write("X-Slow-" + QByteArray::number(line) + ": 1\r\n");
    });
    drip.start(4000);
    const auto [n1, fast1, median1] = fetchesFor(10000);
    drip.stop();
    const int stillOpen = int(std::count_if(
        slow.begin(), slow.end(), [](const auto& s) { return s->state() == QAbstractSocket::ConnectedState; }));
    slow.clear();
    std::printf("   alone:                       %d fetches, %.1f%% within 1 s, median %lld ms\n", n0,
                100.0 * fast0 / std::max(1, n0), median0);
    std::printf(
        "   with 1,100 slow connections: %d fetches, %.1f%% within 1 s, median %lld ms (%d opened, %d "
        "still open at the end)\n",
        n1, 100.0 * fast1 / std::max(1, n1), median1, opened, stillOpen);

    // 3. Memory with 12 unfinished 60 MB uploads: each sends its head and 55 MB of the body, then holds.
    QTest::qWait(6000);  // the slow connections are gone
    const qint64 before = rssKiB(site.process.processId());
    const QString uploadTarget = QStringLiteral("/destek/fupload.asp?kod=1&klp=") +
                                 QString::fromLatin1(QUrl::toPercentEncoding(big.name)) + QStringLiteral("&blg=") +
                                 QString::fromLatin1(QUrl::toPercentEncoding(big.region)) + QStringLiteral("&donem=") +
                                 QDate::currentDate().toString(QStringLiteral("MMyyyy"));
    std::vector<std::unique_ptr<QTcpSocket>> uploads;
    const QByteArray block(1 << 20, 'U');
    qint64 peak = before;
    for (int i = 0; i < 12; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, site.port);
        s->waitForConnected(10000);
        s->write("POST " + uploadTarget.toUtf8() +
                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; "
                 "boundary=abc\r\nContent-Length: " +
                 QByteArray::number(60ll << 20) + "\r\n" + bigAuth + "\r\n--abc\r\n");
        uploads.push_back(std::move(s));
    }
    for (int mb = 0; mb < 55; ++mb) {
        for (auto& s : uploads)
            s->write(block);
        if (!QTest::qWaitFor(
                [&] {
                    return std::all_of(uploads.begin(), uploads.end(),
                                       [](const auto& s) { return s->bytesToWrite() < (4 << 20); });
                },
                20000))
            std::fprintf(stderr, "the uploads stopped moving (%d MB sent)\n", mb);
        peak = std::max(peak, rssKiB(site.process.processId()));
    }
    QTest::qWait(500);
    peak = std::max(peak, rssKiB(site.process.processId()));
    // What the bodies left on disk so far: the uploads were taken, not refused.
    qint64 onDisk = 0;
    QDirIterator files(data + QStringLiteral("/inbox/.partial"), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        onDisk += QFileInfo(files.next()).size();
    const int held = int(std::count_if(uploads.begin(), uploads.end(),
                                       [](const auto& s) { return s->state() == QAbstractSocket::ConnectedState; }));
    uploads.clear();
    std::printf(
        "3. server memory: %lld KiB before, %lld KiB at most with 12 unfinished 60 MB uploads (%d held "
        "open, %.0f MB of their bodies on disk): %.1f MB more, goal under 200 MB\n",
        before, peak, held, onDisk / 1048576.0, (peak - before) / 1024.0);
    return 0;
}
