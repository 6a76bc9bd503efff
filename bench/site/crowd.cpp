#include "crowd.h"

#include <sys/resource.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace zep::bench::sitebench {

namespace {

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

}  // namespace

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

}  // namespace zep::bench::sitebench
