// The connection guard itself: a stranger's bytes on a real loopback connection to the site, cut into pieces of
// a size the first byte chooses and sent with the event loop running between them. Whatever comes, the answer
// is well formed, a head the one reader refuses gets that refusal and nothing a laxer reader would have read
// in it, and the site goes on answering.
#include "data/db.h"
#include "data/reference.h"
#include "data/schema.h"
#include "site/head.h"
#include "site/server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

QTemporaryDir* gDir = nullptr;
zep::site::SiteServer* gSite = nullptr;
quint16 gPort = 0;
int gRuns = 0;

// Runs the event loop until done() or the time is up.
template <typename Done>
void spin(int ms, Done done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QByteArray exchange(const QByteArray& bytes, int piece)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, gPort);
    spin(2000, [&] { return s.state() == QAbstractSocket::ConnectedState; });
    if (s.state() != QAbstractSocket::ConnectedState)
        __builtin_trap();
    QByteArray answer;
    bool closed = false;
    QObject::connect(&s, &QTcpSocket::readyRead, [&] { answer += s.readAll(); });
    QObject::connect(&s, &QTcpSocket::disconnected, [&] { closed = true; });
    for (qsizetype i = 0; i < bytes.size() && !closed; i += piece) {
        s.write(bytes.mid(i, piece));
        s.flush();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    // The site's deadlines are short here: every connection ends soon by itself.
    spin(1500, [&] { return closed; });
    answer += s.readAll();
    return answer;
}

// The answers one after another in the bytes, each by its head's length (a page may quote what it was sent).
qsizetype answersIn(const QByteArray& bytes)
{
    qsizetype n = 0;
    for (qsizetype at = 0; at < bytes.size() && bytes.mid(at, 9) == "HTTP/1.1 ";) {
        const qsizetype end = bytes.indexOf("\r\n\r\n", at);
        if (end < 0)
            return n + 1;
        const QByteArray head = bytes.mid(at, end - at).toLower();
        const qsizetype field = head.indexOf("\r\ncontent-length: ");
        const qint64 length =
            field < 0 ? 0 : head.mid(field + 18, head.indexOf('\r', field + 2) - field - 18).toLongLong();
        ++n;
        at = end + 4 + (head.startsWith("http/1.1 ") ? length : 0);
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    gDir = new QTemporaryDir;
    const QString path = gDir->filePath(QStringLiteral("office.mdb"));
    {
        auto c = zep::db::Connection::open(path, zep::db::OpenMode::Create);
        zep::db::schema::ensureClub(*c);
        zep::db::fillReference(*c);
        zep::db::addClub(*c, QStringLiteral("FUZZ SPOR KULÜBÜ"), QStringLiteral("ANKARA"));
    }
    zep::site::SiteOptions o;
    o.officeDb = path;
    o.dataFolder = gDir->filePath(QStringLiteral("data"));
    o.headTimeoutMs = 300;
    o.idleTimeoutMs = 200;
    o.bodyGraceMs = 100;
    o.lingerMs = 100;
    o.maxPerAddress = 100000;
    o.quota.minFreeBytes = 0;
    gSite = new zep::site::SiteServer(o);
    gPort = gSite->start(QHostAddress::LocalHost, 0);
    return gPort ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int piece = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const QByteArray answer = exchange(bytes, piece);
    if (!answer.isEmpty() && !answer.startsWith("HTTP/1.1 "))
        __builtin_trap();
    // What the one reader says of the first head is what the site answered first.
    qsizetype start = 0;
    while (start < bytes.size() && (bytes[start] == '\r' || bytes[start] == '\n'))
        ++start;
    zep::site::HeadScanner scanner;
    scanner.feed(bytes.constData() + start, bytes.size() - start);
    int expected = scanner.refusal();
    if (!expected && scanner.ended())
        expected = zep::site::readRequestHead(scanner.head()).refuse;
    if (!expected && scanner.size() > 16 * 1024)
        expected = 431;
    // (A deadline or the head's length may speak first.)
    const int got = answer.mid(9, 3).toInt();
    if (expected && !answer.isEmpty() && got != expected && got != 408 && got != 431)
        __builtin_trap();
    // A refused head is answered once, with nothing after it.
    if (expected && answer.count("HTTP/1.1 ") > 1)
        __builtin_trap();
    // Never more answers than heads that ended (each request is read once), and one refusal at the most.
    if (answersIn(answer) > bytes.count("\r\n\r\n") + 1)
        __builtin_trap();
    // Every so often the site must still serve the club list.
    if (++gRuns % 32 == 0) {
        const QByteArray list = exchange("GET /db/klfile.asp HTTP/1.1\r\nConnection: close\r\n\r\n", 4096);
        if (!list.startsWith("HTTP/1.1 200") || !list.contains("FIRST"))
            __builtin_trap();
    }
    return 0;
}
