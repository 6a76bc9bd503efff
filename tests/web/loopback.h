#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QTcpServer;
class QTcpSocket;

// Hostile peers for the bounds of the downloads and the page view, on
// 127.0.0.1: a server that, once a request's head is in, sends a head of its
// choice and then filler without end (within a bound that keeps the test's
// run short), or nothing at all; and a watch on a folder that notes the most
// bytes its files ever held while the event loop ran.
namespace zep::test {

class EndlessServer : public QObject {
    Q_OBJECT
public:
    // HeadOnly: the head (and prefix), then silence with the connection open.
    enum class Mode { Endless, Silent, Trickle, HeadOnly };

    explicit EndlessServer(QObject* parent = nullptr);
    ~EndlessServer() override;

    bool start();
    QString url(const QString& path) const;

    Mode mode = Mode::Endless;
    // A Content-Length header to announce (none when empty).
    QByteArray contentLength;
    QByteArray contentType = QByteArrayLiteral("application/octet-stream");
    // Where the body starts (a page's beginning, say); filler follows.
    QByteArray prefix;
    // The endless body stops here (then the connection closes).
    qint64 bound = 64 * 1024 * 1024;
    int trickleMs = 50;  // Trickle: one byte this often

    int requests() const { return requests_; }
    // Body bytes handed to the connection so far.
    qint64 sent() const { return sent_; }
    // The program closed the connection before the bound was reached.
    bool cutOff() const { return cutOff_; }

private:
    void readFrom(QTcpSocket* s);
    void more(QTcpSocket* s);

    QTcpServer* server_;
    QByteArray pending_;
    QTimer trickle_;
    int requests_ = 0;
    qint64 sent_ = 0;
    bool cutOff_ = false;
};

class FolderWatch : public QObject {
    Q_OBJECT
public:
    explicit FolderWatch(const QString& folder, QObject* parent = nullptr);
    // The most bytes the folder's files held beyond what they held at the start.
    qint64 peakGrowth() const { return peak_ - base_; }
    void check();

private:
    QString folder_;
    QTimer timer_;
    qint64 base_ = 0;
    qint64 peak_ = 0;
};

}  // namespace zep::test
