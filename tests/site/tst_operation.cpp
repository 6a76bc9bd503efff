// What the office does around the site: the key its secrets are digested with (made once, kept out of the
// registry, found by zepadmin through the data folder), secrets of the former form, the access log reopened
// on SIGHUP, and the release fetched in parts.
#include "site/secrets.h"
#include "sitefixture.h"
#include "support/files.h"
#include "support/testmain.h"
#include "web/site.h"

#include <sodium.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>

using namespace zep;

namespace {

const QString kClub = QStringLiteral("ÇAĞ SPOR KULÜBÜ");
const QString kRegion = QStringLiteral("İZMİR");

QByteArray get(const QString& target, const QByteArray& headers = {})
{
    return "GET " + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n";
}

QString resultsTarget(qint64 key)
{
    return web::pageAddress(QString(), web::pages::kResults,
                            {{QStringLiteral("KlAd"), u'"' + kClub + u'"'},
                             {QStringLiteral("DurumKey"), QString::number(key).rightJustified(4, u'0')},
                             {QStringLiteral("BolgeAd"), kRegion}});
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

// The digest a secret got before each office had its own key.
QByteArray formerDigest(const QByteArray& secret)
{
    unsigned char out[crypto_generichash_BYTES];
    const QByteArray key = QByteArrayLiteral("zep-site-club-secret");
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(secret.constData()),
                       size_t(secret.size()), reinterpret_cast<const unsigned char*>(key.constData()),
                       size_t(key.size()));
    return QByteArray(reinterpret_cast<const char*>(out), sizeof out).toHex();
}

}  // namespace

class SiteOperationTest : public QObject {
    Q_OBJECT
private slots:
    void theDigestKeyIsTheOfficesOwn()
    {
        test::SiteFixture f;
        const qint64 key = f.addClub(kClub, kRegion);
        const QString keyFile = site::digestKeyFile(f.data());
        QVERIFY(!QFile::exists(keyFile));
        QVERIFY(f.start());
        // Made at the first start, readable by its owner only, and nowhere in the registry.
        QVERIFY(QFile::exists(keyFile));
        QCOMPARE(modeOf(keyFile), mode_t(0600));
        const QByteArray keyText = test::readAll(keyFile).trimmed();
        QCOMPARE(keyText.size(), 64);
        QVERIFY(!test::readAll(f.officePath()).contains(keyText));
        QVERIFY(!test::readAll(f.officePath()).contains(QByteArray::fromHex(keyText)));
        const QString secret = f.issueSecret(key);
        QCOMPARE(test::rawExchange(f.port(), get(resultsTarget(key), test::bearer(secret))).status, 200);
        // The same key at every start: the secret stays good.
        QCOMPARE(test::readAll(keyFile).trimmed(), keyText);
        const QByteArray kept =
            f.office()
                .scalar(QStringLiteral("select Ozet from C_SITE_ANAHTAR where Durum_Key = ?"), {key})
                .toString()
                .toLatin1();
        // A registry alone tells nothing: its digest does not come from the secret without the key.
        QVERIFY(!site::secretMatchesDigest(kept, secret.toLatin1(), QByteArray(32, 'k')));
        QVERIFY(site::secretMatchesDigest(kept, secret.toLatin1(), QByteArray::fromHex(keyText)));
        QVERIFY(kept != formerDigest(secret.toLatin1()));
    }

    // Another office's site (another data folder, so another key) does not take this office's secrets.
    void aSecretIsGoodOnlyWithItsOfficesKey()
    {
        test::SiteFixture f;
        const qint64 key = f.addClub(kClub, kRegion);
        QTemporaryDir elsewhere;
        const QString secret = site::issueClubSecret(f.office(), key, elsewhere.path());
        QVERIFY(f.start());
        QCOMPARE(test::rawExchange(f.port(), get(resultsTarget(key), test::bearer(secret))).status, 401);
        QCOMPARE(test::rawExchange(f.port(), get(resultsTarget(key), test::bearer(f.issueSecret(key)))).status, 200);
    }

    // A secret given before the office had its key keeps working until the club's secret is issued again;
    // then only the new one does.
    void secretsOfTheFormerFormKeepWorking()
    {
        test::SiteFixture f;
        const qint64 key = f.addClub(kClub, kRegion);
        f.issueSecret(key);
        const QByteArray old = QByteArray(32, 'e').toHex().left(64);
        f.office().exec(QStringLiteral("update C_SITE_ANAHTAR set Ozet = ? where Durum_Key = ?"),
                        {QString::fromLatin1(formerDigest(old)), key});
        QVERIFY(f.start());
        QCOMPARE(test::rawExchange(f.port(), get(resultsTarget(key), test::bearer(QString::fromLatin1(old)))).status,
                 200);
        const QString renewed = f.issueSecret(key);
        QCOMPARE(test::rawExchange(f.port(), get(resultsTarget(key), test::bearer(QString::fromLatin1(old)))).status,
                 401);
        QCOMPARE(test::rawExchange(f.port(), get(resultsTarget(key), test::bearer(renewed))).status, 200);
    }

    // zepadmin finds the key through the data folder it is told; without one it makes no secret.
    void zepadminIsToldTheDataFolder()
    {
        test::SiteFixture f;
        const qint64 key = f.addClub(kClub, kRegion);
        QVERIFY(f.start());
        QProcess admin;
        admin.start(qEnvironmentVariable("ZEPADMIN_BINARY", QStringLiteral(ZEPADMIN_BINARY)),
                    {QStringLiteral("club-secret"), f.officePath(), QString::number(key)});
        QVERIFY(admin.waitForFinished(30000));
        QCOMPARE(admin.exitCode(), 2);
        QVERIFY(admin.readAllStandardOutput().trimmed().isEmpty());
        QVERIFY(QString::fromUtf8(admin.readAllStandardError()).contains(QStringLiteral("--data")));
        admin.start(
            qEnvironmentVariable("ZEPADMIN_BINARY", QStringLiteral(ZEPADMIN_BINARY)),
            {QStringLiteral("club-secret"), f.officePath(), QString::number(key), QStringLiteral("--data"), f.data()});
        QVERIFY(admin.waitForFinished(30000));
        QCOMPARE(admin.exitCode(), 0);
        const QByteArray secret = admin.readAllStandardOutput().trimmed();
        QVERIFY(site::isSecretText(secret));
        QCOMPARE(test::rawExchange(f.port(), get(resultsTarget(key), test::bearer(QString::fromLatin1(secret)))).status,
                 200);
    }

    // SIGHUP opens the access log again (after a rotation) and the site goes on.
    void sighupReopensTheAccessLog()
    {
        test::SiteFixture f;
        const QString log = QDir(f.root()).filePath(QStringLiteral("access.log"));
        QProcess site;
        site.start(qEnvironmentVariable("ZEPSITE_BINARY", QStringLiteral(ZEPSITE_BINARY)),
                   {QStringLiteral("--db"), f.officePath(), QStringLiteral("--data"), f.data(),
                    QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--access-log"), log});
        QVERIFY(site.waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([&] { return site.canReadLine() || site.state() != QProcess::Running; }, 20000));
        const QByteArray line = site.readLine().trimmed();
        const quint16 port = quint16(line.mid(line.lastIndexOf(':') + 1).toUInt());
        QVERIFY2(port != 0, line.constData());
        QCOMPARE(test::rawExchange(port, get(web::pages::kClubList)).status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(test::readAll(log).count('\n') == 1, 5000);
        QVERIFY(QFile::rename(log, log + QStringLiteral(".1")));
        QCOMPARE(::kill(pid_t(site.processId()), SIGHUP), 0);
        // Once the new file is there, the next line goes to it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 5000);
        QCOMPARE(test::rawExchange(port, get(web::pages::kUpdate)).status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(test::readAll(log).contains("/destek/update.asp"), 5000);
        QCOMPARE(test::readAll(log + QStringLiteral(".1")).count('\n'), 1);
        QCOMPARE(site.state(), QProcess::Running);
        site.terminate();
        QVERIFY(site.waitForFinished(20000));
        QCOMPARE(site.exitStatus(), QProcess::NormalExit);
    }

    // The release in parts, as a download that broke off resumes: at the end, before it, one past it.
    void releaseRanges_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");  // -1: no body
        const qint64 n = 1000;
        QTest::newRow("none") << QByteArray() << 200 << qint64(0) << n - 1;
        QTest::newRow("first ten") << QByteArray("bytes=0-9") << 206 << qint64(0) << qint64(9);
        QTest::newRow("from 10 on") << QByteArray("bytes=10-") << 206 << qint64(10) << n - 1;
        QTest::newRow("last five") << QByteArray("bytes=-5") << 206 << n - 5 << n - 1;
        QTest::newRow("unit in capitals") << QByteArray("BYTES=0-9") << 206 << qint64(0) << qint64(9);
        QTest::newRow("last byte") << QByteArray("bytes=999-") << 206 << n - 1 << n - 1;
        QTest::newRow("past the end") << QByteArray("bytes=1000-") << 416 << qint64(0) << qint64(-1);
        QTest::newRow("end beyond the file") << QByteArray("bytes=990-5000") << 206 << qint64(990) << n - 1;
        QTest::newRow("several ranges: whole file") << QByteArray("bytes=0-1,5-6") << 200 << qint64(0) << n - 1;
        QTest::newRow("reversed: whole file") << QByteArray("bytes=9-0") << 200 << qint64(0) << n - 1;
        QTest::newRow("another unit: whole file") << QByteArray("lines=0-9") << 200 << qint64(0) << n - 1;
    }
    void releaseRanges()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        test::SiteFixture f;
        QByteArray program;
        for (int i = 0; i < 1000; ++i)
            program.append(char('A' + i % 26));
        QVERIFY(QDir().mkpath(f.data() + QStringLiteral("/destek")));
        QVERIFY(test::writeFile(f.data() + QStringLiteral("/destek/zep.exe"), program));
        QVERIFY(f.start());
        const QByteArray header = range.isEmpty() ? QByteArray() : "Range: " + range + "\r\n";
        const test::RawAnswer a = test::rawExchange(f.port(), get(QStringLiteral("/destek/zep.exe"), header));
        QCOMPARE(a.status, status);
        const QByteArray head = a.head.toLower();
        QVERIFY(head.contains("accept-ranges: bytes"));
        if (status == 416) {
            QVERIFY(head.contains("content-range: bytes */1000"));
            return;
        }
        QCOMPARE(a.body, program.mid(first, last - first + 1));
        QCOMPARE(head.contains("content-range: bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) +
                               "/1000"),
                 status == 206);
        // HEAD tells the same, without the bytes.
        const test::RawAnswer h =
            test::rawExchange(f.port(), "HEAD /destek/zep.exe HTTP/1.1\r\nConnection: close\r\n" + header + "\r\n");
        QCOMPARE(h.status, status);
        QVERIFY(h.body.isEmpty());
        QVERIFY(h.head.toLower().contains("content-length: " + QByteArray::number(last - first + 1)));
    }

    // A club's records file is no release: a range asked of it is not given.
    void recordsFilesAreSentWhole()
    {
        test::SiteFixture f;
        const qint64 key = f.addClub(kClub, kRegion);
        f.addPerson(key, QStringLiteral("ALİ"), QStringLiteral("YILMAZ"), QStringLiteral("SARI KUŞAK"),
                    QStringLiteral("0000042"));
        const QString secret = f.issueSecret(key);
        QVERIFY(f.start());
        const test::RawAnswer a =
            test::rawExchange(f.port(), get(QStringLiteral("/db/Fed%1.ZIP").arg(key, 4, 10, QChar(u'0')),
                                            test::bearer(secret) + "Range: bytes=0-9\r\n"));
        QCOMPARE(a.status, 200);
        QVERIFY(a.body.startsWith("SQLite format"));
        QVERIFY(a.body.size() > 10);
    }
};

ZEP_TEST(SiteOperationTest)

#include "tst_operation.moc"
