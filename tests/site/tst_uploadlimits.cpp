// What one club may store, the free space the data folder keeps, a full disk, the time a large body may take,
// and the answers of a site started on a relative data folder.
#include "data/archive.h"
#include "data/db.h"
#include "data/reference.h"
#include "data/schema.h"
#include "site/quota.h"
#include "sitefixture.h"
#include "support/files.h"
#include "support/fixture.h"
#include "support/testmain.h"
#include "web/site.h"

#include <sys/resource.h>
#include <zip.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace zep;

namespace {

const QByteArray kBoundary = test::kUploadBoundary;
const QString kClub = QStringLiteral("ÇAĞ SPOR KULÜBÜ");
const QString kRegion = QStringLiteral("İZMİR");

using test::uploadBody;

QByteArray examPackage(int candidates = 2, int padding = 0)
{
    return test::examPackage(kClub, kRegion, candidates, padding);
}

// A package database twice, as a hostile archiver may write it.
QByteArray twoDatabases()
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("raw.zip")));
    int err = 0;
    zip_t* z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    static const QByteArray a = "x", b = "y";
    zip_file_add(z, "BG200.mdb", zip_source_buffer(z, a.constData(), 1, 0), ZIP_FL_ENC_UTF_8);
    zip_file_add(z, "BG201.mdb", zip_source_buffer(z, b.constData(), 1, 0), ZIP_FL_ENC_UTF_8);
    zip_close(z);
    return test::readAll(QString::fromLocal8Bit(path));
}

QByteArray uploadRequest(const QByteArray& body, const QString& secret, qint64 declared = -1)
{
    const QString target = web::pageAddress(QString(), web::pages::kUpload,
                                            {{QStringLiteral("kod"), QStringLiteral("1")},
                                             {QStringLiteral("klp"), kClub},
                                             {QStringLiteral("blg"), kRegion},
                                             {QStringLiteral("donem"), QStringLiteral("122026")}});
    return "POST " + target.toUtf8() +
           " HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=" + kBoundary +
           "\r\nContent-Length: " + QByteArray::number(declared < 0 ? body.size() : declared) + "\r\n" +
           test::bearer(secret) + "\r\n" + body;
}

QString titleOf(const QByteArray& body)
{
    const qsizetype a = body.indexOf("<title>"), b = body.indexOf("</title>");
    return a < 0 || b < a ? QString() : QString::fromUtf8(body.mid(a + 7, b - a - 7));
}

QStringList packages(const test::SiteFixture& f)
{
    QStringList out;
    for (const QString& p : f.inboxFiles())
        if (!p.startsWith(QLatin1String(".partial")))
            out.append(p);
    return out;
}

}  // namespace

class SiteUploadLimitsTest : public QObject {
    Q_OBJECT
private slots:
    // The count of a club's packages in the period: below it, at it, one past it; then the period runs out.
    void packagesPerClubAndPeriod()
    {
        test::SiteFixture f;
        const QString secret = f.issueSecret(f.addClub(kClub, kRegion));
        site::SiteOptions o;
        // Long enough that three uploads fit in it on a loaded machine.
        o.quota.maxUploads = 2;
        o.quota.periodMs = 5000;
        o.quota.minFreeBytes = 0;
        QVERIFY(f.start(o));
        const QByteArray body = uploadBody(examPackage());
        QCOMPARE(titleOf(test::rawExchange(f.port(), uploadRequest(body, secret)).body), QStringLiteral("ALINDI"));
        QCOMPARE(titleOf(test::rawExchange(f.port(), uploadRequest(body, secret)).body), QStringLiteral("ALINDI"));
        // One past: refused from the head alone, before the body (only the head is sent).
        const test::RawAnswer third = test::rawExchange(f.port(), uploadRequest({}, secret, body.size()));
        QCOMPARE(third.status, 429);
        QVERIFY(third.closed);
        QVERIFY(third.body.contains("en çok 2 paket"));
        QCOMPARE(packages(f).size(), 2);
        QTest::qWait(5300);
        QCOMPARE(titleOf(test::rawExchange(f.port(), uploadRequest(body, secret)).body), QStringLiteral("ALINDI"));
        QCOMPARE(packages(f).size(), 3);
    }

    void bytesPerClubAndPeriod_data()
    {
        QTest::addColumn<qint64>("slack");  // quota minus the two packages
        QTest::addColumn<bool>("secondKept");
        QTest::newRow("two packages within the bytes") << qint64(1) << true;
        QTest::newRow("two packages of exactly the bytes") << qint64(0) << true;
        QTest::newRow("one byte past") << qint64(-1) << false;
    }
    void bytesPerClubAndPeriod()
    {
        QFETCH(qint64, slack);
        QFETCH(bool, secondKept);
        test::SiteFixture f;
        const QString secret = f.issueSecret(f.addClub(kClub, kRegion));
        const QByteArray package = examPackage();
        const QByteArray body = uploadBody(package);
        site::SiteOptions o;
        o.quota.maxBytes = 2 * package.size() + slack;
        o.quota.minFreeBytes = 0;
        QVERIFY(f.start(o));
        QCOMPARE(titleOf(test::rawExchange(f.port(), uploadRequest(body, secret)).body), QStringLiteral("ALINDI"));
        const test::RawAnswer second = test::rawExchange(f.port(), uploadRequest(body, secret));
        QCOMPARE(second.status, secondKept ? 200 : 429);
        QCOMPARE(packages(f).size(), secondKept ? 2 : 1);
    }

    // Below the data folder's floor of free space nothing is taken: 507 from the head.
    void freeSpaceFloor_data()
    {
        QTest::addColumn<bool>("room");
        QTest::newRow("room left") << true;
        QTest::newRow("below the floor") << false;
    }
    void freeSpaceFloor()
    {
        QFETCH(bool, room);
        test::SiteFixture f;
        const QString secret = f.issueSecret(f.addClub(kClub, kRegion));
        const QByteArray body = uploadBody(examPackage());
        const qint64 free = site::freeBytes(f.data());
        QVERIFY(free > 0);
        site::SiteOptions o;
        // Far beyond what is free, however the other tests on this disk write and delete meanwhile.
        o.quota.minFreeBytes = room ? 0 : free + (1ll << 40);
        QVERIFY(f.start(o));
        const test::RawAnswer a =
            test::rawExchange(f.port(), uploadRequest(room ? body : QByteArray(), secret, body.size()));
        QCOMPARE(a.status, room ? 200 : 507);
        QCOMPARE(packages(f).size(), room ? 1 : 0);
        if (!room)
            QVERIFY(a.body.contains("yer kalmadı"));
    }

    // A disk that fills while a body arrives: the client is answered 507 at once and the connection ends;
    // nothing is left, and the log has the line.
    void aFullDiskEndsTheUpload()
    {
        test::SiteFixture f;
        const QString secret = f.issueSecret(f.addClub(kClub, kRegion));
        QByteArrayList lines;
        site::SiteOptions o;
        o.quota.minFreeBytes = 0;
        o.lingerMs = 500;
        o.accessLog = [&lines](const QByteArray& l) { lines.append(l); };
        QVERIFY(f.start(o));
        // Files of this process may grow to 256 KiB: the body's working file hits it.
        rlimit before{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        small.rlim_cur = 256 * 1024;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, f.port());
        QVERIFY(s.waitForConnected(10000));
        QByteArray answer;
        bool closed = false;
        connect(&s, &QTcpSocket::readyRead, this, [&] { answer += s.readAll(); });
        connect(&s, &QTcpSocket::disconnected, this, [&] { closed = true; });
        s.write(uploadRequest(QByteArray(64 * 1024, 'a'), secret, 4 << 20));
        for (int i = 0; i < 64 && !closed && answer.isEmpty(); ++i) {
            s.write(QByteArray(16 * 1024, 'b'));
            QTest::qWait(5);
        }
        QTRY_VERIFY_WITH_TIMEOUT(answer.startsWith("HTTP/1.1 507"), 10000);
        // The client keeps its side open: the site ends the connection by itself.
        QTRY_VERIFY_WITH_TIMEOUT(closed, 10000);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &before) == 0);
        std::signal(SIGXFSZ, oldHandler);
        QTRY_COMPARE_WITH_TIMEOUT(f.inboxFiles(), QStringList(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 1, 5000);
        QVERIFY2(lines.first().contains(" POST /destek/fupload.asp 507 "), lines.first().constData());
    }

    // A large body on a slow line is no attack: it may take as long as its size asks at the least rate, though
    // that is longer than the floor of the request's time; a body slower than the rate is still cut off.
    void theBodyMayTakeTheTimeItsSizeAsks_data()
    {
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<bool>("kept");
        QTest::newRow("above the least rate") << 20 << true;
        QTest::newRow("below the least rate") << 400 << false;
    }
    void theBodyMayTakeTheTimeItsSizeAsks()
    {
        QFETCH(int, pauseMs);
        QFETCH(bool, kept);
        test::SiteFixture f;
        const QString secret = f.issueSecret(f.addClub(kClub, kRegion));
        site::SiteOptions o;
        o.quota.minFreeBytes = 0;
        o.requestTimeoutMs = 300;
        o.bodyGraceMs = 200;
        o.minBodyBytesPerSecond = 8 * 1024;
        o.idleTimeoutMs = 5000;
        QVERIFY(f.start(o));
        const QByteArray request = uploadRequest(uploadBody(examPackage(2, 40000)), secret);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, f.port());
        QVERIFY(s.waitForConnected(10000));
        QByteArray answer;
        connect(&s, &QTcpSocket::readyRead, this, [&] { answer += s.readAll(); });
        // 1 KiB a step: with short pauses well above 8 KiB/s, with long ones far below.
        const qsizetype step = 1024;
        QElapsedTimer t;
        t.start();
        for (qsizetype i = 0; i < request.size() && answer.isEmpty(); i += step) {
            s.write(request.mid(i, step));
            s.flush();
            QTest::qWait(pauseMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(test::answerIsWhole(answer), 20000);
        if (kept) {
            // Longer than the floor, yet taken.
            QVERIFY2(t.elapsed() > o.requestTimeoutMs, qPrintable(QString::number(t.elapsed())));
            QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.left(200).constData());
            QCOMPARE(packages(f).size(), 1);
        } else {
            QVERIFY2(answer.startsWith("HTTP/1.1 408"), answer.left(40).constData());
            QTRY_COMPARE_WITH_TIMEOUT(f.inboxFiles(), QStringList(), 5000);
        }
    }

    // The body may begin late, within its grace time after the head: below it, and one past it at the least rate.
    void theBodysGraceTime_data()
    {
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<bool>("kept");
        QTest::newRow("within the grace") << 150 << true;
        QTest::newRow("well past the grace") << 1500 << false;
    }
    void theBodysGraceTime()
    {
        QFETCH(int, waitMs);
        QFETCH(bool, kept);
        test::SiteFixture f;
        const QString secret = f.issueSecret(f.addClub(kClub, kRegion));
        site::SiteOptions o;
        o.quota.minFreeBytes = 0;
        o.bodyGraceMs = 500;
        o.minBodyBytesPerSecond = 1024;
        o.idleTimeoutMs = 10000;
        QVERIFY(f.start(o));
        const QByteArray request = uploadRequest(uploadBody(examPackage()), secret);
        const qsizetype headEnd = request.indexOf("\r\n\r\n") + 4;
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, f.port());
        QVERIFY(s.waitForConnected(10000));
        QByteArray answer;
        connect(&s, &QTcpSocket::readyRead, this, [&] { answer += s.readAll(); });
        s.write(request.left(headEnd));
        QTest::qWait(waitMs);
        // Then the whole body at once: well above the rate, but the bytes it owed by now may be past due.
        if (answer.isEmpty())
            s.write(request.mid(headEnd));
        QTRY_VERIFY_WITH_TIMEOUT(test::answerIsWhole(answer), 20000);
        QVERIFY2(answer.startsWith(kept ? "HTTP/1.1 200" : "HTTP/1.1 408"), answer.left(60).constData());
        QCOMPARE(packages(f).size(), kept ? 1 : 0);
    }

    // Refusals that the head or the package tells: an empty body, two package databases, two file parts, a
    // file name with forward slashes (taken: the last part of either kind of path).
    void packageForms_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("why");
        const QByteArray good = examPackage();
        QTest::newRow("empty body") << QByteArray() << 400 << QStringLiteral("Paket dosyası boş");
        QTest::newRow("two databases") << uploadBody(twoDatabases()) << 422 << QStringLiteral("birden çok veritabanı");
        const QByteArray part = "--" + kBoundary +
                                "\r\nContent-Disposition: form-data; name=\"F200.zip\"; filename=\"F200.zip\"\r\n\r\n" +
                                good + "\r\n";
        QTest::newRow("two file parts") << part + part + "--" + kBoundary + "--\r\n"
                                        << 400 << QStringLiteral("tek bir paket dosyası");
        QTest::newRow("forward slashes") << uploadBody(good, "C:/CO/TRN_PROG/F200.zip") << 200
                                         << QStringLiteral("F200.zip");
        QTest::newRow("both kinds of slashes")
            << uploadBody(good, "C:\\CO/TRN_PROG\\x/F200.zip") << 200 << QStringLiteral("F200.zip");
    }
    void packageForms()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, why);
        test::SiteFixture f;
        const QString secret = f.issueSecret(f.addClub(kClub, kRegion));
        site::SiteOptions o;
        o.quota.minFreeBytes = 0;
        QVERIFY(f.start(o));
        const test::RawAnswer a = test::rawExchange(f.port(), uploadRequest(body, secret));
        QCOMPARE(a.status, status);
        QVERIFY2(QString::fromUtf8(a.body).contains(why), a.body.constData());
        QCOMPARE(packages(f).size(), status == 200 ? 1 : 0);
        if (status == 200)
            QVERIFY(packages(f).first().endsWith(QLatin1String("/122026/F200.zip")));
    }

    // Started on a data folder named relative to where it runs, the site still names no place of its own in an
    // answer.
    void aRelativeDataFolderNamesNoPathInAnswers()
    {
        test::SiteFixture f;
        const QString secret = f.issueSecret(f.addClub(kClub, kRegion));
        const QString was = QDir::currentPath();
        QVERIFY(QDir::setCurrent(f.root()));
        site::SiteOptions o;
        o.officeDb = QStringLiteral("office.mdb");
        o.dataFolder = QStringLiteral("data");
        o.clock = &f.clock;
        o.quota.minFreeBytes = 0;
        site::SiteServer server(o);
        const quint16 port = server.start(QHostAddress::LocalHost, 0);
        QVERIFY(port != 0);
        // A package whose database is no database: the import's message names the working file.
        QTemporaryDir dir;
        const QString bad = dir.filePath(QStringLiteral("BG200.mdb"));
        QVERIFY(test::writeFile(bad, "not a database at all, but long enough to be read as one"));
        const QString zip = dir.filePath(QStringLiteral("F200.zip"));
        QVERIFY(archive::pack(zip, {{QStringLiteral("BG200.mdb"), bad}}).ok);
        const test::RawAnswer a = test::rawExchange(port, uploadRequest(uploadBody(test::readAll(zip)), secret));
        QVERIFY(QDir::setCurrent(was));
        QCOMPARE(a.status, 422);
        for (const QByteArray& place : {QByteArray("data/"), QByteArray("inbox"), QByteArray(".partial"),
                                        f.root().toUtf8(), QByteArray(".mdb\"")})
            QVERIFY2(!a.body.contains(place), a.body.constData());
    }
};

ZEP_TEST(SiteUploadLimitsTest)

#include "tst_uploadlimits.moc"
