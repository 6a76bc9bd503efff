// The site behind Debian's nginx, as the recipe shipped with the package puts it: a real nginx started here as
// an unprivileged process on free loopback ports, TLS at nginx, the client's address passed on. The exchanges
// the program makes go through it, and slow clients at nginx keep nobody else out.
#include "data/archive.h"
#include "data/db.h"
#include "data/reference.h"
#include "data/schema.h"
#include "sitefixture.h"
#include "support/files.h"
#include "support/fixture.h"
#include "support/testmain.h"
#include "web/clubwebname.h"
#include "web/site.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

using namespace zep;

namespace {

// Both names hold letters outside ASCII, so the page names, queries and package built from them
// carry more than plain ASCII through nginx to the site.
const QString kClub = QStringLiteral("ÇAĞ SPOR KULÜBÜ");
const QString kRegion = QStringLiteral("İZMİR");

// Binding to port 0 lets the system choose a free port. The listener closes on return, so the port
// is free but not reserved: another process may take it before nginx binds it, which is why
// Nginx::start makes several tries. A failed listen gives 0.
quint16 freePort()
{
    QTcpServer s;
    return s.listen(QHostAddress::LocalHost, 0) ? s.serverPort() : 0;
}

// nginx with the recipe, its names and ports set for this machine. Started as nobody when the test runs as root
// (nginx then needs nothing of root's), in the foreground, with everything it writes in a folder of its own.
class Nginx {
public:
    // Returns true once nginx accepts connections on its https port. The site needs its port
    // before this call, because sitePort is written into the recipe's upstream; the tests
    // therefore call f.start() first.
    bool start(const QString& recipe, quint16 sitePort, const QString& certFolder)
    {
        // With folders given, findExecutable looks in those and not in PATH, which for an ordinary
        // user often lacks /usr/sbin.
        const QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"),
                                                             {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        if (nginx.isEmpty()) {
            why_ = QStringLiteral("nginx is not installed\n");
            return false;
        }
        ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
        QString conf = QString::fromUtf8(test::readAll(recipe));
        if (conf.isEmpty()) {
            why_ = QStringLiteral("no recipe at ") + recipe + u'\n';
            return false;
        }
        // Copied once, since only the ports change between tries. The copies lie in the temporary
        // folder, so the modes and owner set below apply to them and not to the files in the
        // source tree.
        const QString cert = dir_.filePath(QStringLiteral("site.pem")), key = dir_.filePath(QStringLiteral("site.key"));
        QFile::copy(certFolder + QStringLiteral("site-cert.pem"), cert);
        QFile::copy(certFolder + QStringLiteral("site-key.pem"), key);
        for (int attempt = 0; attempt < 5; ++attempt) {
            https = freePort();
            http = freePort();
            // Each try edits a fresh copy. Edited in place, the recipe would already hold the
            // first try's ports, and the next replacements would find nothing to match.
            QString c = conf;
            // replace() does nothing when its text is absent, so these strings must match the
            // recipe to the letter. If the recipe's line became "listen 443 ssl http2;", nginx
            // would keep port 443 and the probe of https below would fail.
            c.replace(QStringLiteral("server 127.0.0.1:8049;"), QStringLiteral("server 127.0.0.1:%1;").arg(sitePort));
            c.replace(QStringLiteral("listen 443 ssl;"), QStringLiteral("listen 127.0.0.1:%1 ssl;").arg(https));
            c.replace(QStringLiteral("listen 80;"), QStringLiteral("listen 127.0.0.1:%1;").arg(http));
            // The IPv6 listeners go altogether: they name fixed ports, which an unprivileged
            // process may not be able to bind. The pattern takes the preceding line break too,
            // with or without " ssl".
            c.remove(QRegularExpression(QStringLiteral("\\n\\s*listen \\[::\\]:[0-9]+( ssl)?;")));
            c.replace(QStringLiteral("/etc/ssl/certs/federasyon.pem"), cert);
            c.replace(QStringLiteral("/etc/ssl/private/federasyon.key"), key);
            const QString p = dir_.path();
            // The recipe is included inside an http block, so this outer file supplies the rest.
            // The pid, log and temporary paths are all set under the folder, because nginx's
            // built-in defaults may lie where this user cannot write. The single arg() fills each
            // %1.
            const QString main =
                QStringLiteral(
                    "worker_processes 1;\nerror_log %1/error.log warn;\npid %1/nginx.pid;\n"
                    "events { worker_connections 4096; }\n"
                    "http {\n  access_log off;\n  client_body_temp_path %1/body;\n  proxy_temp_path %1/proxy;\n"
                    "  fastcgi_temp_path %1/fastcgi;\n  uwsgi_temp_path %1/uwsgi;\n"
                    "  scgi_temp_path %1/scgi;\n  include %1/zepsite.conf;\n}\n")
                    .arg(p);
            if (!test::writeFile(dir_.filePath(QStringLiteral("zepsite.conf")), c.toUtf8()) ||
                !test::writeFile(dir_.filePath(QStringLiteral("nginx.conf")), main.toUtf8()))
                return false;
            // QTemporaryDir makes its folder for the owner alone; the folder was opened above and
            // its files are opened here, so that nginx can read them under another user. On a
            // later try this also covers what nginx has left there.
            for (const QString& f : QDir(p).entryList(QDir::Files))
                ::chmod(QFile::encodeName(dir_.filePath(f)).constData(), 0644);
            // In the foreground nginx stays the direct child of process_, so state(), terminate()
            // and the captured output belong to the server itself. As a daemon it would fork away
            // and look as if it had ended.
            QStringList args{QStringLiteral("-p"), p,
                             QStringLiteral("-c"), dir_.filePath(QStringLiteral("nginx.conf")),
                             QStringLiteral("-g"), QStringLiteral("daemon off;")};
            QString program = nginx;
            if (::geteuid() == 0) {
                const passwd* nobody = ::getpwnam("nobody");
                if (!nobody)
                    return false;
                ::chown(QFile::encodeName(p).constData(), nobody->pw_uid, nobody->pw_gid);
                for (const QString& f : QDir(p).entryList(QDir::Files))
                    ::chown(QFile::encodeName(dir_.filePath(f)).constData(), nobody->pw_uid, nobody->pw_gid);
                // setpriv changes the user and group and then executes nginx in its own place, so
                // the process id stays the same and terminate() still reaches nginx. nginx's path
                // becomes an argument, followed by its own arguments.
                args = QStringList{QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                                   QStringLiteral("--regid=%1").arg(nobody->pw_gid), QStringLiteral("--clear-groups"),
                                   nginx} +
                       args;
                program = QStringLiteral("setpriv");
            }
            process_.setProcessChannelMode(QProcess::MergedChannels);
            process_.start(program, args);
            if (!process_.waitForStarted(10000))
                return false;
            // Up when its port answers; a port taken meanwhile by someone else ends it, and the next try takes
            // other ports.
            if (QTest::qWaitFor(
                    [&] {
                        // True here means "stop waiting", not "up": a process that has ended will
                        // never answer. The state is checked again after the wait, so this early
                        // end is not taken for success.
                        if (process_.state() != QProcess::Running)
                            return true;
                        QTcpSocket s;
                        s.connectToHost(QHostAddress::LocalHost, https);
                        return s.waitForConnected(200);
                    },
                    15000) &&
                process_.state() == QProcess::Running)
                return true;
            process_.waitForFinished(5000);
            // Appended, so that errors() shows the output of each try that failed here, such as a
            // port already in use.
            why_ += QString::fromUtf8(process_.readAll());
        }
        return false;
    }
    // Joins what failed tries printed with nginx's own log, which also holds problems met after a
    // successful start.
    QString errors() const
    {
        return why_ + QString::fromUtf8(test::readAll(dir_.filePath(QStringLiteral("error.log"))));
    }
    // Asks nginx to end, and kills it if it has not done so in 10 seconds. The last wait collects
    // a killed process and returns at once if nginx has already ended. This runs before dir_ is
    // destroyed, so nginx is not writing into a folder being removed.
    ~Nginx()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(10000))
                process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Both hold the ports of the latest try, so they are meaningful only after start() has
    // returned true.
    quint16 https = 0;
    quint16 http = 0;

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString why_;
};

// Ends in a slash because callers append the file name directly.
QString certFolder()
{
    return qEnvironmentVariable("ZEP_TEST_SOURCE") + QStringLiteral("/tests/site/tls/");
}

QString recipe()
{
    return qEnvironmentVariable("ZEP_TEST_SOURCE") + QStringLiteral("/packaging/nginx/zepsite.conf");
}

// status stays 0 when no HTTP answer came. error is filled from errorString() even after a
// success, so status is the field to test.
struct Reply {
    int status = 0;
    QByteArray body;
    QByteArray error;
};

// One request over TLS to nginx, as the program's network layer makes it, trusting the test certificate.
Reply request(quint16 port, const QString& pathAndQuery, const QByteArray& secret = {}, const QByteArray& post = {},
              const QByteArray& contentType = {})
{
    // A manager of its own for each call means a new connection and TLS handshake each time, since
    // kept connections belong to the manager.
    QNetworkAccessManager net;
    QNetworkRequest r(QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port) + pathAndQuery));
    // The test certificate replaces the system's authorities, and verification stays on: a server
    // showing another certificate gives status 0.
    QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
    trust.setCaCertificates(QSslCertificate::fromPath(certFolder() + QStringLiteral("site-cert.pem")));
    r.setSslConfiguration(trust);
    if (!secret.isEmpty())
        r.setRawHeader("Authorization", "Bearer " + secret);
    if (!contentType.isEmpty())
        r.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // An empty body selects GET, so this helper cannot send an empty POST.
    QNetworkReply* reply = post.isEmpty() ? net.get(r) : net.post(r, post);
    QSignalSpy done(reply, &QNetworkReply::finished);
    Reply out;
    if (!done.wait(30000)) {
        delete reply;
        out.error = "no answer";
        return out;
    }
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.error = reply->errorString().toUtf8();
    delete reply;
    return out;
}

}  // namespace

class SiteProxyTest : public QObject {
    Q_OBJECT
private slots:
    void exchangesThroughNginx()
    {
        test::SiteFixture f;
        const qint64 key = f.addClub(kClub, kRegion);
        f.addPerson(key, QStringLiteral("ALİ"), QStringLiteral("YILMAZ"), QStringLiteral("SARI KUŞAK"),
                    QStringLiteral("0000042"));
        const QByteArray secret = f.issueSecret(key).toLatin1();
        QByteArrayList lines;
        site::SiteOptions o;
        o.trustedProxies = {QHostAddress(QStringLiteral("127.0.0.1"))};
        o.quota.minFreeBytes = 0;
        o.accessLog = [&lines](const QByteArray& l) { lines.append(l); };
        QVERIFY(f.start(o));
        // Declared after the fixture, so nginx is stopped before the site behind it.
        Nginx nginx;
        QVERIFY2(nginx.start(recipe(), f.port(), certFolder()), qPrintable(nginx.errors()));

        // The public list, the club's records page and file, its results: as the program asks for them.
        const Reply list = request(nginx.https, web::pages::kClubList);
        QCOMPARE(list.status, 200);
        QVERIFY(list.body.contains("FIRST"));
        const QString page = web::pages::records(web::clubWebName(kClub, kRegion, QString()));
        const Reply records = request(nginx.https, page, secret);
        QCOMPARE(records.status, 200);
        QVERIFY(records.body.contains("KODX"));
        // The key is padded to four digits: 2 gives /db/Fed0002.ZIP. In spite of the name, the
        // content is a bare SQLite file, as the check of its first bytes shows.
        const Reply file = request(nginx.https, QStringLiteral("/db/Fed%1.ZIP").arg(key, 4, 10, QChar(u'0')), secret);
        QCOMPARE(file.status, 200);
        QVERIFY(file.body.startsWith("SQLite format 3"));
        // The address that has just given 200 is asked again without a secret, so an answer stored
        // at the proxy and reused would show here.
        QCOMPARE(request(nginx.https, page).status, 401);
        // The upload, streamed on to the site.
        const QByteArray boundary = test::kUploadBoundary;
        const QByteArray body = test::uploadBody(test::examPackage(kClub, kRegion));
        const QString upload = web::pageAddress(QString(), web::pages::kUpload,
                                                {{QStringLiteral("kod"), QStringLiteral("1")},
                                                 {QStringLiteral("klp"), kClub},
                                                 {QStringLiteral("blg"), kRegion},
                                                 {QStringLiteral("donem"), QStringLiteral("122026")}});
        const Reply sent = request(nginx.https, upload, secret, body, "multipart/form-data; boundary=" + boundary);
        QCOMPARE(sent.status, 200);
        QVERIFY(sent.body.contains("ALINDI"));
        QCOMPARE(f.inboxFiles().filter(QStringLiteral("F200.zip")).size(), 1);
        // Refused from its head through the proxy too.
        QCOMPARE(
            request(nginx.https, upload, QByteArray(64, 'a'), body, "multipart/form-data; boundary=" + boundary).status,
            401);
        // Plain HTTP is sent to https.
        const test::RawAnswer plain = test::rawExchange(nginx.http,
                                                        "GET /db/klfile.asp HTTP/1.1\r\nHost: x\r\n"
                                                        "Connection: close\r\n\r\n");
        // Asked through a raw exchange, since request() speaks https alone.
        QCOMPARE(plain.status, 301);
        QVERIFY(plain.head.contains("https://"));
        // The site's log names the client nginx passed on, not a header a client wrote.
        QTRY_VERIFY_WITH_TIMEOUT(lines.size() >= 6, 5000);
        for (const QByteArray& l : lines)
            QCOMPARE(l.split(' ').value(1), QByteArray("127.0.0.1"));
    }

    // The client's own address reaches the site's limits: guesses from one client lock that client, and what
    // a client writes into X-Forwarded-For changes nothing.
    void theClientsAddressIsPassedOn()
    {
        test::SiteFixture f;
        const qint64 key = f.addClub(kClub, kRegion);
        const QByteArray secret = f.issueSecret(key).toLatin1();
        QByteArrayList lines;
        site::SiteOptions o;
        o.trustedProxies = {QHostAddress(QStringLiteral("127.0.0.1"))};
        // One failure reaches the limit: the first wrong secret gets 401 and the second 429.
        o.maxFailedSecrets = 1;
        o.accessLog = [&lines](const QByteArray& l) { lines.append(l); };
        QVERIFY(f.start(o));
        Nginx nginx;
        QVERIFY2(nginx.start(recipe(), f.port(), certFolder()), qPrintable(nginx.errors()));
        const QString target =
            web::pageAddress(QString(), web::pages::kResults,
                             {{QStringLiteral("KlAd"), u'"' + kClub + u'"'},
                              {QStringLiteral("DurumKey"), QString::number(key).rightJustified(4, u'0')},
                              {QStringLiteral("BolgeAd"), kRegion}});
        // request() cannot set X-Forwarded-For, so this test has its own sender.
        QNetworkAccessManager net;
        auto ask = [&](const QByteArray& credential, const QByteArray& forwarded) {
            QNetworkRequest r(QUrl(QStringLiteral("https://127.0.0.1:%1").arg(nginx.https) + target));
            QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
            trust.setCaCertificates(QSslCertificate::fromPath(certFolder() + QStringLiteral("site-cert.pem")));
            r.setSslConfiguration(trust);
            r.setRawHeader("Authorization", "Bearer " + credential);
            if (!forwarded.isEmpty())
                r.setRawHeader("X-Forwarded-For", forwarded);
            QNetworkReply* reply = net.get(r);
            QSignalSpy done(reply, &QNetworkReply::finished);
            const int status =
                done.wait(30000) ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
            delete reply;
            return status;
        };
        const QByteArray wrong(64, 'b');
        // Each call claims a different address. If the site believed the header, the second call
        // would come from a new client with no failures and get 401 instead of 429.
        QCOMPARE(ask(wrong, "192.0.2.9"), 401);
        // The same client, whatever it claims to be: locked.
        QCOMPARE(ask(wrong, "192.0.2.10"), 429);
        // The lock stops wrong secrets; the right one passes from the same locked client.
        QCOMPARE(ask(secret, "192.0.2.11"), 200);
        QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 3, 5000);
        for (const QByteArray& l : lines)
            QCOMPARE(l.split(' ').value(1), QByteArray("127.0.0.1"));
    }

    // Slow clients at nginx (heads trickling in from many addresses) keep nobody else out.
    void slowClientsAtNginxKeepNobodyOut()
    {
        test::SiteFixture f;
        site::SiteOptions o;
        o.trustedProxies = {QHostAddress(QStringLiteral("127.0.0.1"))};
        QVERIFY(f.start(o));
        Nginx nginx;
        QVERIFY2(nginx.start(recipe(), f.port(), certFolder()), qPrintable(nginx.errors()));
        // Plain TCP to the TLS port: a TLS handshake that trickles in is the slow head of this kind.
        std::vector<std::unique_ptr<QTcpSocket>> slow;
        for (int i = 0; i < 200; ++i) {
            auto s = std::make_unique<QTcpSocket>();
            QVERIFY(s->bind(QHostAddress(QStringLiteral("127.0.3.%1").arg(1 + i / 10))));
            s->connectToHost(QHostAddress::LocalHost, nginx.https);
            slow.push_back(std::move(s));
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(slow.begin(), slow.end(),
                        [](const auto& s) { return s->state() == QAbstractSocket::ConnectedState; }),
            20000);
        // Three bytes are fewer than the five of a TLS record header, so nginx has to go on
        // waiting for the rest.
        for (auto& s : slow)
            s->write(QByteArray("\x16\x03\x01", 3));
        // The slow sockets stay open in this scope while 20 requests run one after another, each
        // over a new connection that competes with them.
        int served = 0;
        for (int i = 0; i < 20; ++i)
            served += request(nginx.https, web::pages::kClubList).status == 200;
        QCOMPARE(served, 20);
        // None of them reached the site.
        QVERIFY(f.server().openConnections() <= 8);
    }
};

ZEP_TEST(SiteProxyTest)

#include "tst_proxy.moc"
