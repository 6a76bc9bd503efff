#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cstdio>

// The bench's clients of a server: the server started as a process of its own,
// ab against it, and page fetches timed one by one.
namespace zep::bench::sitebench {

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

QByteArray get(const QString& target, const QByteArray& headers = {});

struct AbRun {
    double perSecond = 0;
    double cpuPerRequestUs = 0;
    bool ok = false;
    QByteArray out;
};

// ab against one server: requests per second and the server's CPU per request. A run that failed or got an
// answer other than 200 is no figure.
AbRun runAb(const QStringList& pin, qint64 serverPid, quint16 port, const QString& path, const QByteArray& auth, int n);

struct Fetches {
    int n = 0, fast = 0;
    qint64 median = -1;
    qint64 peakRssKiB = 0;
};

// 100 club list fetches from an address of their own, one every 100 ms, each timed from its connect to its whole
// answer; the server's memory sampled meanwhile.
Fetches fetchAlongside(quint16 port, qint64 pid);

}  // namespace zep::bench::sitebench
