#pragma once

#include "examfixture.h"
#include "rawserver.h"
#include "support/httpserver.h"

#include <QByteArray>
#include <QString>
#include <QTest>

// The sites the upload tests post to: the federation's upload page as it
// should answer, and the ways a post can fail to bring back its answer.
namespace zep::test {

inline const QByteArray kB = QByteArrayLiteral("---------------------------123456789");

struct Site {
    explicit Site(ExamFixture& t)
    {
        QVERIFY(server.start());
        server.setPage(QStringLiteral("/destek/fupload.asp"), QStringLiteral("Yükleme Tamam"),
                       QStringLiteral("Dosyanız alındı."));
        t.pf.installSettings().setValue(QStringLiteral("site/") + t.pf.edition().sportCode, server.base());
    }
    HttpServer server;
};

// The ways a post can fail to bring back the federation's answer.
enum class Unreached { ClosedPort, DroppedMidBody, DroppedAfterRequest, Silent, Stalled };

// A site of that kind on loopback, and its address.
struct BadSite {
    static RawServer::Behaviour behaviourOf(Unreached kind)
    {
        switch (kind) {
            case Unreached::DroppedMidBody:
                return RawServer::Behaviour::DropAfterHead;
            case Unreached::DroppedAfterRequest:
                return RawServer::Behaviour::DropAfterRequest;
            default:
                return RawServer::Behaviour::Silent;
        }
    }
    explicit BadSite(Unreached kind) : raw(behaviourOf(kind))
    {
        switch (kind) {
            case Unreached::ClosedPort:
                address = RawServer::closedSite();
                break;
            case Unreached::DroppedMidBody:
            case Unreached::DroppedAfterRequest:
            case Unreached::Silent:
                if (raw.start())
                    address = raw.base();
                break;
            case Unreached::Stalled: {
                // The head of an answer and a part of its page, then nothing more.
                HttpServer::Response r;
                r.body = "<html><head><title>Y";
                r.stall = true;
                http.setResponse(QStringLiteral("/destek/fupload.asp"), r);
                http.setResponse(QStringLiteral("/up"), r);
                if (http.start())
                    address = http.base();
                break;
            }
        }
    }
    // Whether the post got as far as the other side.
    bool reached() const { return raw.connections() > 0 || !http.requests().isEmpty(); }

    RawServer raw;
    HttpServer http;
    QString address;
};

// Where the post went out whole, the federation may hold the package even
// though no answer came; where it did not, no site can have it.
inline void unreachedRows(bool withLargeBody)
{
    QTest::addColumn<Unreached>("kind");
    QTest::addColumn<int>("boundMs");
    QTest::addColumn<qint64>("bodyBytes");
    QTest::addColumn<bool>("mayHaveArrived");
    // The bound is far off where the network itself says no: the failure must not wait for it.
    QTest::newRow("closed port") << Unreached::ClosedPort << 60000 << qint64(3000) << false;
    // Larger than what the system's buffers on both ends take in: it cannot all have gone out.
    if (withLargeBody)
        QTest::newRow("dropped in the middle of the body")
            << Unreached::DroppedMidBody << 60000 << qint64(24 * 1024 * 1024) << false;
    QTest::newRow("dropped after the whole post") << Unreached::DroppedAfterRequest << 60000 << qint64(3000) << true;
    QTest::newRow("silent site") << Unreached::Silent << 400 << qint64(3000) << true;
    QTest::newRow("answer stalls") << Unreached::Stalled << 400 << qint64(3000) << true;
}

}  // namespace zep::test

Q_DECLARE_METATYPE(zep::test::Unreached)
