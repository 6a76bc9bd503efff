// The site over TLS: the same pages, and nothing for a client that speaks plain HTTP to it.
#include "sitefixture.h"
#include "support/testmain.h"
#include "web/site.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTest>

using namespace zep;

// Starts the fixture's site with a certificate and key, fetches one page over HTTPS, then sends
// the same request unencrypted to the same port. The first fetch shows that the site is up and has
// the page, so its absence from the second answer says something about TLS.
class SiteTlsTest : public QObject {
    Q_OBJECT
private slots:
    void pagesOverTls()
    {
        // With the variable unset the folder becomes /tests/site/tls/, and tlsFromFiles gets paths
        // outside the source tree.
        const QString folder = qEnvironmentVariable("ZEP_TEST_SOURCE") + QStringLiteral("/tests/site/tls/");
        QString error;
        site::SiteOptions o;
        o.tls = site::tlsFromFiles(folder + QStringLiteral("site-cert.pem"), folder + QStringLiteral("site-key.pem"),
                                   &error);
        QVERIFY2(o.tls, qPrintable(error));
        test::SiteFixture f;
        f.addClub(QStringLiteral("ÇAĞ SPOR KULÜBÜ"), QStringLiteral("İZMİR"));
        QVERIFY(f.start(o));

        // A client that trusts exactly this certificate.
        QNetworkAccessManager net;
        QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1/db/klfile.asp").arg(f.port())));
        QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
        trust.setCaCertificates(QSslCertificate::fromPath(folder + QStringLiteral("site-cert.pem")));
        request.setSslConfiguration(trust);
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
        // An empty answer passes as well.
        QVERIFY(!plain.all.contains("FIRST"));
    }
};

ZEP_TEST(SiteTlsTest)

#include "tst_tls.moc"
