#include "clients.h"

#include "measure.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace zep::bench::sitebench {

namespace {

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

}  // namespace

QByteArray get(const QString& target, const QByteArray& headers)
{
    return "GET " + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n";
}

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

}  // namespace zep::bench::sitebench
