// The federation site (the real zepsite program) on loopback, each figure
// beside a baseline measured in the same run, interleaved, min, median and max
// of the ratios over the runs, and the line its goal is judged by:
//  1. the club list and the records files of a club of 200 and of 20,000
//     persons (unchanged since the last request): requests per second and the
//     server's CPU per request (from /proc/<pid>/stat), with ab as the client (a
//     connection each request, 8 at a time), against python3 -m http.server
//     serving files of the same bytes (goal: CPU per request at most python's);
//     both servers pinned to one core, ab to another, where there are cores;
//  2. 100 club list fetches from another address while 1,100 slow connections
//     over 100 addresses, and 10,000 over 1,000 addresses, each send a header
//     line every 4 s and connect again whenever they are cut off (a process of
//     their own, so that the timing process is not slowed by them), against the
//     same fetches with no one else there (goal: 99% within 1 s, the server's
//     memory under 200 MB; the log counts refusals instead of a line each);
//  3. the server's memory with 12 unfinished 60 MB uploads, against its memory
//     before they came (goal: under 200 MB).
// Bounded: a fixed number of requests, each part with a deadline.
// Usage: bench_site [requests] [runs]
//   BENCH_ZEPSITE  another zepsite program to measure (an older build); the
//                  clubs' secrets are then kept in the former digest form, which
//                  this build takes too.

#include "data/db.h"
#include "data/reference.h"
#include "data/schema.h"
#include "site/office.h"
#include "site/secrets.h"
#include "support/bench.h"
#include "web/clubwebname.h"

#include <sodium.h>
#include <sys/resource.h>
#include <unistd.h>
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
#include <QSocketNotifier>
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

// The resident size at this moment, not a peak, so a caller that wants the highest value has to
// sample repeatedly. Gives -1 when the status cannot be read or has no such line.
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
    // The clock starts before the connection is asked for, so the time covers connecting as well
    // as the answer. Everything after that runs from the event loop, and done is called once, from
    // inside a slot of this object; it must therefore not delete the Fetch, and callers keep
    // theirs in a list until the counting is over.
    Fetch(quint16 port, const QByteArray& request, std::function<void(bool, qint64)> done,
          const QHostAddress& from = {})
        : done_(std::move(done))
    {
        clock_.start();
        connect(&s_, &QTcpSocket::connected, this, [this, request] { s_.write(request); });
        // The end is recognised by the announced length, not by the close, so the time stops at
        // the last byte of the body.
        connect(&s_, &QTcpSocket::readyRead, this, [this] {
            buf_ += s_.readAll();
            if (whole())
                finish(true);
        });
        // A close or an error is not a failure in itself: if the buffer already holds the whole
        // answer, the fetch counts as good.
        connect(&s_, &QTcpSocket::disconnected, this, [this] { finish(whole()); });
        connect(&s_, &QTcpSocket::errorOccurred, this, [this] { finish(whole()); });
        if (!from.isNull())
            s_.bind(from);
        s_.connectToHost(QHostAddress::LocalHost, port);
    }

private:
    // True only for a 200 answer with a Content-Length and that many body bytes. In "HTTP/1.1 200
    // OK" the status begins at index 9. Any other status, or an answer without a length, never
    // becomes whole and ends as failed when the connection closes.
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
        // With the head ending at index 200 and a length of 500, the answer is whole at 704 bytes;
        // the 4 are the blank line's separator.
        return buf_.size() >= end + 4 + n;
    }
    void finish(bool ok)
    {
        if (finished_)
            return;
        // Set before abort, which can itself emit disconnected and come back into this function;
        // the flag keeps done_ from running twice. The time is also read before the abort.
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

struct Server {
    QProcess process;
    quint16 port = 0;
    bool start(const QString& program, const QStringList& args, const QRegularExpression& portLine,
               const QStringList& pin = {})
    {
        // Pinned by taskset, which becomes the program: the pid is the server's.
        process.setProgram(pin.isEmpty() ? program : QStringLiteral("taskset"));
        process.setArguments(pin.isEmpty() ? args : pin + QStringList{program} + args);
        // Only the first line of standard output is read: what else a server writes (a line a request) goes
        // nowhere, so that no pipe fills and stops it.
        process.setStandardErrorFile(QProcess::nullDevice());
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

// Each extra header must bring its own line end, since only the closing blank line is added here.
// "Connection: close" matters to sizeOf, which reads until the server hangs up.
QByteArray get(const QString& target, const QByteArray& headers = {})
{
    return "GET " + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n";
}

struct Stat {
    double min = 0, median = 0, max = 0;
};

Stat statOf(std::vector<double> v)
{
    Stat s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.min = v.front();
    s.max = v.back();
    s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    return s;
}

// The CPU time (user and system, all threads) a process has used, in seconds.
double cpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray all = f.readAll();
    const QList<QByteArray> fields = all.mid(all.lastIndexOf(')') + 2).split(' ');
    // After the name: state is field 3, utime 14 and stime 15.
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

struct AbRun {
    double perSecond = 0;
    double cpuPerRequestUs = 0;
    bool ok = false;
    QByteArray out;
};

// ab against one server: requests per second and the server's CPU per request. A run that failed or got an
// answer other than 200 is no figure.
AbRun runAb(const QStringList& pin, qint64 serverPid, quint16 port, const QString& path, const QByteArray& auth, int n)
{
    QStringList args{QStringLiteral("ab"), QStringLiteral("-q"), QStringLiteral("-n"),
                     QString::number(n),   QStringLiteral("-c"), QStringLiteral("8")};
    if (!auth.isEmpty())
        args << QStringLiteral("-H") << QString::fromLatin1(auth);
    args << QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
    QProcess ab;
    ab.setProcessChannelMode(QProcess::MergedChannels);
    const double before = cpuSeconds(serverPid);
    if (pin.isEmpty())
        ab.start(args.takeFirst(), args);
    else
        ab.start(QStringLiteral("taskset"), pin + args);
    AbRun r;
    if (!ab.waitForFinished(300000))
        return r;
    const double after = cpuSeconds(serverPid);
    r.out = ab.readAll();
    const QRegularExpression rps(QStringLiteral("Requests per second:\\s+([0-9.]+)"));
    const QRegularExpression failed(QStringLiteral("Failed requests:\\s+([0-9]+)"));
    const QString text = QString::fromLatin1(r.out);
    const auto m = rps.match(text), f = failed.match(text);
    r.ok = ab.exitCode() == 0 && m.hasMatch() && f.hasMatch() && f.captured(1) == QLatin1String("0") &&
           !text.contains(QLatin1String("Non-2xx"));
    r.perSecond = m.captured(1).toDouble();
    r.cpuPerRequestUs = (after - before) * 1e6 / n;
    return r;
}

QString loadLine()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().trimmed()) : QString();
}

// Slow clients: each sends a request line, then a header line every 4 s, and connects again as soon as it is cut
// off, from its own address of the loopback network.
class Crowd : public QObject {
public:
    Crowd(quint16 port, int total, int addresses) : port_(port), addresses_(addresses)
    {
        socks_.resize(total);
        for (int i = 0; i < total; ++i)
            open(i);
        connect(&drip_, &QTimer::timeout, this, [this] {
            ++line_;
            for (auto& s : socks_)
                if (s && s->state() == QAbstractSocket::ConnectedState)
                    s->write("X-Slow-" + QByteArray::number(line_) + ": 1\r\n");
        });
        drip_.start(4000);
    }
    ~Crowd() override
    {
        stopping_ = true;
        drip_.stop();
        for (auto& s : socks_)
            if (s)
                s->abort();
    }
    int connected() const
    {
        return int(std::count_if(socks_.begin(), socks_.end(),
                                 [](const auto& s) { return s && s->state() == QAbstractSocket::ConnectedState; }));
    }
    qint64 reconnects() const { return reconnects_; }

private:
    void open(int i)
    {
        auto* s = new QTcpSocket(this);
        s->bind(QHostAddress(
            QStringLiteral("127.1.%1.%2").arg(1 + (i % addresses_) / 250).arg(1 + (i % addresses_) % 250)));
        connect(s, &QTcpSocket::connected, s, [s] { s->write("GET /db/klfile.asp HTTP/1.1\r\nHost: x\r\n"); });
        connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
        connect(s, &QAbstractSocket::disconnected, this, [this, i, s] { again(i, s); });
        connect(s, &QAbstractSocket::errorOccurred, this, [this, i, s] { again(i, s); });
        socks_[i].reset(s);
        s->connectToHost(QHostAddress::LocalHost, port_);
    }
    void again(int i, QTcpSocket* s)
    {
        if (stopping_ || socks_[i].get() != s)
            return;
        socks_[i].release()->deleteLater();
        ++reconnects_;
        QTimer::singleShot(0, this, [this, i] {
            if (!stopping_)
                open(i);
        });
    }

    quint16 port_;
    int addresses_;
    std::vector<std::unique_ptr<QTcpSocket>> socks_;
    QTimer drip_;
    int line_ = 0;
    qint64 reconnects_ = 0;
    bool stopping_ = false;
};

struct Fetches {
    int n = 0, fast = 0;
    qint64 median = -1;
    qint64 peakRssKiB = 0;
};

// 100 club list fetches from an address of their own, one every 100 ms, each timed from its connect to its whole
// answer; the server's memory sampled meanwhile.
Fetches fetchAlongside(quint16 port, qint64 pid)
{
    Fetches out;
    std::vector<qint64> times;
    int failed = 0;
    std::vector<std::unique_ptr<Fetch>> live;
    const QHostAddress from(QStringLiteral("127.2.0.1"));
    for (int i = 0; i < 100; ++i) {
        live.push_back(std::make_unique<Fetch>(
            port, get(QStringLiteral("/db/klfile.asp")),
            [&](bool ok, qint64 took) {
                if (ok)
                    times.push_back(took);
                else
                    ++failed;
            },
            from));
        out.peakRssKiB = std::max(out.peakRssKiB, rssKiB(pid));
        QTest::qWait(100);
    }
    // A fetch still unanswered after the wait counts as one not answered within 1 s.
    if (!QTest::qWaitFor([&] { return int(times.size()) + failed == int(live.size()); }, 15000))
        std::fprintf(stderr, "some page fetches got no answer within 15 s\n");
    out.peakRssKiB = std::max(out.peakRssKiB, rssKiB(pid));
    out.n = int(live.size());
    out.fast = int(std::count_if(times.begin(), times.end(), [](qint64 x) { return x <= 1000; }));
    std::sort(times.begin(), times.end());
    out.median = times.empty() ? -1 : times[times.size() / 2];
    return out;
}

qint64 linesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
}

// Rewrites every kept digest into the form made before each office had its own key (an older site reads only
// that form; this one reads both).
void toFormerDigests(db::Connection& c, const QHash<qint64, QString>& secrets)
{
    const QByteArray key = QByteArrayLiteral("zep-site-club-secret");
    for (auto it = secrets.begin(); it != secrets.end(); ++it) {
        const QByteArray secret = it.value().toLatin1();
        unsigned char out[crypto_generichash_BYTES];
        crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(secret.constData()),
                           size_t(secret.size()), reinterpret_cast<const unsigned char*>(key.constData()),
                           size_t(key.size()));
        c.exec(QStringLiteral("update C_SITE_ANAHTAR set Ozet = ? where Durum_Key = ?"),
               {QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), sizeof out).toHex()), it.key()});
    }
}

}  // namespace

// The crowd in a process of its own (so that the process that times the fetches is not slowed by it): it
// connects, says "ready N" on its standard output once 95% are connected, and ends when its input closes or after
// two minutes, saying "reconnects N".
int crowdMain(quint16 port, int total, int addresses)
{
    rlimit fileLimit{};
    if (::getrlimit(RLIMIT_NOFILE, &fileLimit) == 0 && fileLimit.rlim_cur < fileLimit.rlim_max) {
        fileLimit.rlim_cur = fileLimit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &fileLimit);
    }
    Crowd crowd(port, total, addresses);
    (void)QTest::qWaitFor([&] { return crowd.connected() >= total * 95 / 100; }, 30000);
    std::printf("ready %d\n", crowd.connected());
    std::fflush(stdout);
    QSocketNotifier input(0, QSocketNotifier::Read);
    bool closed = false;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char c;
        if (::read(0, &c, 1) <= 0)
            closed = true;
    });
    (void)QTest::qWaitFor([&] { return closed; }, 120000);
    std::printf("reconnects %lld\n", crowd.reconnects());
    std::fflush(stdout);
    return 0;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 5 && QByteArray(argv[1]) == "--crowd")
        return crowdMain(quint16(atoi(argv[2])), atoi(argv[3]), atoi(argv[4]));
    const int requests = argc > 1 ? std::max(100, atoi(argv[1])) : 2000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    // The crowds need file descriptors at this end too.
    rlimit fileLimit{};
    if (::getrlimit(RLIMIT_NOFILE, &fileLimit) == 0 && fileLimit.rlim_cur < fileLimit.rlim_max) {
        fileLimit.rlim_cur = fileLimit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &fileLimit);
    }
    const QString program = qEnvironmentVariableIsSet("BENCH_ZEPSITE") ? qEnvironmentVariable("BENCH_ZEPSITE")
                                                                       : QStringLiteral(ZEPSITE_BINARY);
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
        if (qEnvironmentVariableIsSet("BENCH_ZEPSITE"))
            toFormerDigests(*c, {{small.key, smallSecret}, {big.key, bigSecret}});
    }
    // The registry as it stands between the office's sessions: written a while ago.
    {
        QFile f(officePath);
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }
    // Both servers on one core, ab on another, where the machine has them.
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    const QStringList serverPin = cores >= 4 ? QStringList{QStringLiteral("-c"), QStringLiteral("2")} : QStringList();
    const QStringList clientPin = cores >= 4 ? QStringList{QStringLiteral("-c"), QStringLiteral("3")} : QStringList();

    const QString log = dir.filePath(QStringLiteral("access.log"));
    Server site;
    QStringList siteArgs{QStringLiteral("--db"),
                         officePath,
                         QStringLiteral("--data"),
                         data,
                         QStringLiteral("--listen"),
                         QStringLiteral("127.0.0.1:0"),
                         QStringLiteral("--access-log"),
                         log,
                         QStringLiteral("--max-per-address"),
                         QStringLiteral("16")};
    // The uploads of the third section must not meet the floor of free space (an older build has none).
    if (!qEnvironmentVariableIsSet("BENCH_ZEPSITE"))
        siteArgs << QStringLiteral("--min-free-mb") << QStringLiteral("0");
    if (!site.start(program, siteArgs, QRegularExpression(QStringLiteral("zepsite: http://127\\.0\\.0\\.1:([0-9]+)")),
                    serverPin)) {
        std::fprintf(stderr, "zepsite did not start\n");
        return 1;
    }
    const qint64 sitePid = site.process.processId();
    const QByteArray smallAuth = "Authorization: Bearer " + smallSecret.toLatin1();
    const QByteArray bigAuth = "Authorization: Bearer " + bigSecret.toLatin1();
    const QString smallFile = QStringLiteral("/db/Fed") + small.federationKey() + QStringLiteral(".ZIP");
    const QString bigFile = QStringLiteral("/db/Fed") + big.federationKey() + QStringLiteral(".ZIP");

    // The files are made once (and the answers' bytes taken) before anything is timed.
    auto bytesOf = [&](const QByteArray& request) -> QByteArray {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, site.port);
        s.waitForConnected(10000);
        s.write(request);
        QByteArray all;
        while (s.waitForReadyRead(60000))
            all += s.readAll();
        const qsizetype end = all.indexOf("\r\n\r\n");
        return end < 0 || !all.startsWith("HTTP/1.1 200") ? QByteArray() : all.mid(end + 4);
    };
    const QByteArray list = bytesOf(get(QStringLiteral("/db/klfile.asp")));
    const QByteArray smallBytes = bytesOf(get(smallFile, smallAuth + "\r\n"));
    const QByteArray bigBytes = bytesOf(get(bigFile, bigAuth + "\r\n"));
    if (list.isEmpty() || smallBytes.isEmpty() || bigBytes.isEmpty()) {
        std::fprintf(stderr, "the site did not answer\n");
        return 1;
    }
    // Python serves the very same bytes, from files.
    const QString statics = dir.filePath(QStringLiteral("static"));
    QDir().mkpath(statics);
    for (const auto& [name, bytes] :
         {std::pair{QStringLiteral("list"), list}, std::pair{QStringLiteral("small"), smallBytes},
          std::pair{QStringLiteral("big"), bigBytes}}) {
        QFile f(QDir(statics).filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    Server python;
    if (!python.start(
            QStringLiteral("python3"),
            {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("--bind"),
             QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), statics, QStringLiteral("0")},
            QRegularExpression(QStringLiteral("port ([0-9]+)")), serverPin)) {
        std::fprintf(stderr, "python3 -m http.server did not start\n");
        return 1;
    }
    const qint64 pythonPid = python.process.processId();

    std::printf("zepsite: %s\n", qPrintable(program));
    std::printf("load before: %s; %ld cores; servers pinned to %s, ab to %s\n", qPrintable(loadLine()), cores,
                serverPin.isEmpty() ? "-" : "core 2", clientPin.isEmpty() ? "-" : "core 3");
    std::printf("1. ab, %d requests a run, 8 at a time, a connection each; %d interleaved runs\n", requests, runs);
    struct Case {
        const char* name;
        QString path;
        QByteArray auth;
        QString staticName;
        int total;
    };
    const std::vector<Case> cases = {
        {"club list (62 clubs)", QStringLiteral("/db/klfile.asp"), {}, QStringLiteral("list"), requests},
        {"records file, 200 persons", smallFile, smallAuth, QStringLiteral("small"), requests},
        {"records file, 20,000 persons", bigFile, bigAuth, QStringLiteral("big"), std::max(50, requests / 10)},
    };
    bool cpuGoal = true;
    for (const Case& c : cases) {
        std::vector<double> siteRate, pyRate, siteCpu, pyCpu, rateRatio, cpuRatio;
        bool ok = true;
        for (int r = 0; r < runs && ok; ++r) {
            // Taken in turn, the order changing each run, so that a moment of load falls on both.
            AbRun a, b;
            if (r % 2 == 0) {
                a = runAb(clientPin, sitePid, site.port, c.path, c.auth, c.total);
                b = runAb(clientPin, pythonPid, python.port, u'/' + c.staticName, {}, c.total);
            } else {
                b = runAb(clientPin, pythonPid, python.port, u'/' + c.staticName, {}, c.total);
                a = runAb(clientPin, sitePid, site.port, c.path, c.auth, c.total);
            }
            if (!a.ok || !b.ok) {
                std::fprintf(stderr, "ab failed:\n%s\n%s\n", a.out.constData(), b.out.constData());
                ok = false;
                break;
            }
            siteRate.push_back(a.perSecond);
            pyRate.push_back(b.perSecond);
            siteCpu.push_back(a.cpuPerRequestUs);
            pyCpu.push_back(b.cpuPerRequestUs);
            rateRatio.push_back(a.perSecond / b.perSecond);
            cpuRatio.push_back(b.cpuPerRequestUs > 0 ? a.cpuPerRequestUs / b.cpuPerRequestUs : 0);
        }
        if (!ok) {
            cpuGoal = false;
            std::printf("   %-30s no figure (a run failed)\n", c.name);
            continue;
        }
        const Stat sr = statOf(siteRate), pr = statOf(pyRate), sc = statOf(siteCpu), pc = statOf(pyCpu),
                   rr = statOf(rateRatio), cr = statOf(cpuRatio);
        std::printf("   %-30s zepsite %8.0f req/s %7.1f us CPU/req | python %8.0f req/s %7.1f us CPU/req (medians)\n",
                    c.name, sr.median, sc.median, pr.median, pc.median);
        std::printf("   %-30s ratio req/s   min %.2f median %.2f max %.2f\n", "", rr.min, rr.median, rr.max);
        std::printf("   %-30s ratio CPU/req min %.2f median %.2f max %.2f  goal <= 1.00 (median): %s\n", "", cr.min,
                    cr.median, cr.max, cr.median <= 1.0 ? "met" : "NOT met");
        cpuGoal = cpuGoal && cr.median <= 1.0;
    }
    std::printf("   goal of section 1, server CPU per request at most python's for all three: %s\n",
                cpuGoal ? "met" : "NOT met");

    // 2. Fetches beside crowds of slow connections: the server now on every core, as it runs at an office (one
    // loaded core would measure the other processes on it).
    if (!serverPin.isEmpty()) {
        QProcess unpin;
        unpin.setStandardOutputFile(QProcess::nullDevice());
        unpin.start(QStringLiteral("taskset"), {QStringLiteral("-a"), QStringLiteral("-p"), QStringLiteral("-c"),
                                                QStringLiteral("0-%1").arg(cores - 1), QString::number(sitePid)});
        unpin.waitForFinished(10000);
    }
    std::printf("2. 100 club list fetches from another address, one every 100 ms, the server on all cores (load: %s)\n",
                qPrintable(loadLine()));
    const Fetches alone = fetchAlongside(site.port, sitePid);
    std::printf("   alone:                                    %3d fetches, %5.1f%% within 1 s, median %lld ms\n",
                alone.n, 100.0 * alone.fast / std::max(1, alone.n), alone.median);
    bool crowdGoal = true;
    for (const auto& [total, addresses] : {std::pair{1100, 100}, std::pair{10000, 1000}}) {
        const qint64 linesBefore = linesOf(log);
        qint64 reconnects = 0;
        int connected = 0;
        Fetches with;
        double serverCpu = 0;
        {
            QProcess crowd;
            crowd.setStandardErrorFile(QProcess::nullDevice());
            crowd.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--crowd"), QString::number(site.port),
                                                                  QString::number(total), QString::number(addresses)});
            crowd.waitForStarted(10000);
            (void)QTest::qWaitFor([&] { return crowd.canReadLine() || crowd.state() != QProcess::Running; }, 60000);
            connected = crowd.readLine().trimmed().mid(6).toInt();
            const double cpuBefore = cpuSeconds(sitePid);
            QElapsedTimer window;
            window.start();
            with = fetchAlongside(site.port, sitePid);
            serverCpu = (cpuSeconds(sitePid) - cpuBefore) / (double(window.elapsed()) / 1000.0);
            crowd.closeWriteChannel();
            crowd.waitForFinished(30000);
            for (const QByteArray& l : crowd.readAll().split('\n'))
                if (l.startsWith("reconnects "))
                    reconnects = l.mid(11).toLongLong();
        }
        // The crowd gone, the server's log has said what it has to say.
        QTest::qWait(12000);
        const qint64 lines = linesOf(log) - linesBefore;
        const bool met = with.fast >= 99 && with.peakRssKiB < 200 * 1024;
        crowdGoal = crowdGoal && met;
        std::printf(
            "   with %5d slow over %4d addresses:      %3d fetches, %5.1f%% within 1 s, median %lld ms; "
            "server memory at most %.1f MB, server CPU %.0f%% of a core; %d of them connected at the start, %lld "
            "connected again (the crowd a process of its own); %lld log lines\n",
            total, addresses, with.n, 100.0 * with.fast / std::max(1, with.n), with.median, with.peakRssKiB / 1024.0,
            100 * serverCpu, connected, reconnects, lines);
        std::printf("   goal (99%% within 1 s, memory under 200 MB): %s\n", met ? "met" : "NOT met");
    }
    std::printf("   goal of section 2: %s\n", crowdGoal ? "met" : "NOT met");

    // 3. Memory with 12 unfinished 60 MB uploads: each sends its head and 55 MB of the body, then holds.
    QTest::qWait(1000);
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
                 QByteArray::number(60ll << 20) + "\r\n" + bigAuth + "\r\n\r\n--abc\r\n");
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
