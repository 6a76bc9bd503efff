// The site over TLS: the same pages, and nothing for a client that speaks plain HTTP to it.
#include "sitefixture.h"
#include "support/testmain.h"
#include "web/site.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTest>
#include <optional>

using namespace zep;

namespace {

QString tlsFolder()
{
    return qEnvironmentVariable("ZEP_TEST_SOURCE") + QStringLiteral("/tests/site/tls/");
}

// The site's certificate and key, as an office gives them with --cert and --key.
std::optional<QSslConfiguration> siteTls(QString* error)
{
    return site::tlsFromFiles(tlsFolder() + QStringLiteral("site-cert.pem"),
                              tlsFolder() + QStringLiteral("site-key.pem"), error);
}

// A client that trusts exactly the site's certificate.
QSslConfiguration trustingTheSite()
{
    QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
    trust.setCaCertificates(QSslCertificate::fromPath(tlsFolder() + QStringLiteral("site-cert.pem")));
    return trust;
}

}  // namespace

class SiteTlsTest : public QObject {
    Q_OBJECT
private slots:
    void pagesOverTls()
    {
        QString error;
        site::SiteOptions o;
        o.tls = siteTls(&error);
        QVERIFY2(o.tls, qPrintable(error));
        test::SiteFixture f;
        f.addClub(QStringLiteral("ÇAĞ SPOR KULÜBÜ"), QStringLiteral("İZMİR"));
        QVERIFY(f.start(o));

        QNetworkAccessManager net;
        QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1/db/klfile.asp").arg(f.port())));
        request.setSslConfiguration(trustingTheSite());
        QNetworkReply* reply = net.get(request);
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(30000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        const QByteArray page = reply->readAll();
        QVERIFY(page.contains("FIRST"));
        QVERIFY(page.contains("İZMİR ÇAĞ SPOR KULÜBÜ"));
        delete reply;

        // Plain HTTP on the TLS port gets no page.
        const test::RawAnswer plain =
            test::rawExchange(f.port(), "GET /db/klfile.asp HTTP/1.1\r\nConnection: close\r\n\r\n");
        QVERIFY(!plain.all.contains("FIRST"));
    }

    // Requests sent ahead over TLS, more than the site reads at a time (its buffer, its queue, its unsent
    // answers): each is answered, in its order, as the client reads.
    void pipelinedOverTls()
    {
        QString error;
        site::SiteOptions o;
        o.tls = siteTls(&error);
        QVERIFY2(o.tls, qPrintable(error));
        test::SiteFixture f;
        QVERIFY(f.start(o));
        QSslSocket s;
        s.setSslConfiguration(trustingTheSite());
        s.setPeerVerifyName(QStringLiteral("127.0.0.1"));
        s.connectToHostEncrypted(QStringLiteral("127.0.0.1"), f.port());
        // The site answers in this thread: the event loop runs while the handshake goes on.
        QTRY_VERIFY2_WITH_TIMEOUT(s.isEncrypted(), qPrintable(s.errorString()), 30000);
        QByteArray all;
        connect(&s, &QSslSocket::readyRead, this, [&] { all += s.readAll(); });
        const int count = 4000;
        QByteArray requests;
        for (int i = 0; i < count; ++i)
            requests += i % 2 ? "GET /db/klfile.asp HTTP/1.1\r\nHost: x\r\n\r\n"
                              : "GET /destek/update.asp HTTP/1.1\r\nHost: x\r\n\r\n";
        s.write(requests);
        QTRY_COMPARE_WITH_TIMEOUT(all.count("HTTP/1.1 200"), count, 60000);
        // In order: the answers alternate as the requests did.
        qsizetype at = 0;
        for (int i = 0; i < count; ++i) {
            const qsizetype next = all.indexOf("HTTP/1.1 ", at + 1);
            const QByteArray one = all.mid(at, next < 0 ? -1 : next - at);
            QVERIFY2(one.contains(i % 2 ? "FIRST" : "SURUM YOK"), qPrintable(QString::number(i)));
            at = next;
        }
    }
};

ZEP_TEST(SiteTlsTest)

#include "tst_tls.moc"
