/*
 * Runs downloadToFile against local servers and looks at both ends: the result with its error
 * text, and the target folder. One server and its 5000-byte body are made once and shared, each
 * case setting the answer for its path and starting with an empty request log. The common rule is
 * that the target name changes only on success, and that no other file is left in the folder.
 */
#include "exchangesupport.h"
#include "support/httpserver.h"
#include "support/testmain.h"
#include "web/download.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace zep;

namespace {}  // namespace

class DownloadTest : public QObject {
    Q_OBJECT

    test::HttpServer server_;
    QByteArray body_;

private slots:
    void initTestCase()
    {
        QVERIFY(server_.start());
        // The values run through 251 steps before they repeat, which fits no power of two, so a
        // lost or doubled block would shift the pattern.
        for (int i = 0; i < 5000; ++i)
            body_.append(char(i * 7 % 251));
    }
    // Runs before each data row too, which keeps the count of 1 request per row true.
    void init() { server_.clearRequests(); }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("endless");
        QTest::addColumn<bool>("stall");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<bool>("ok");
        // The cap is inclusive: 5000 bytes pass a cap of 5000 and fail one of 4999.
        QTest::newRow("whole body") << 200 << qint64(0) << false << qint64(5000) << true;
        QTest::newRow("shorter than the cap") << 200 << qint64(0) << false << qint64(9000) << true;
        QTest::newRow("one byte over the cap") << 200 << qint64(0) << false << qint64(4999) << false;
        QTest::newRow("server error page") << 500 << qint64(0) << false << qint64(9000) << false;
        QTest::newRow("not found") << 404 << qint64(0) << false << qint64(9000) << false;
        QTest::newRow("endless body without a length")
            << 200 << qint64(4 * 1024 * 1024) << false << qint64(9000) << false;
        // The cap lies far above the 5000 bytes, so the 500 ms stall bound must end this one.
        QTest::newRow("server stops answering") << 200 << qint64(0) << true << qint64(2000000) << false;
    }
    void answers()
    {
        QFETCH(int, status);
        QFETCH(qint64, endless);
        QFETCH(bool, stall);
        QFETCH(qint64, cap);
        QFETCH(bool, ok);
        test::HttpServer::Response r;
        r.status = status;
        r.contentType = "application/octet-stream";
        r.body = body_;
        r.endlessBytes = endless;
        r.stall = stall;
        server_.setResponse(QStringLiteral("/db/Fed0815.ZIP"), r);

        QTemporaryDir dir;
        const QString dest = dir.filePath(QStringLiteral("PLTF.MDB"));
        // Whatever stood under the name stays when the download fails.
        QFile old(dest);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("EARLIER");
        old.close();

        const web::DownloadResult got =
            web::downloadToFile(server_.url(QStringLiteral("/db/Fed0815.ZIP")), dest, {cap, 500, 20000});
        QCOMPARE(got.ok, ok);
        if (ok) {
            QCOMPARE(got.bytes, qint64(body_.size()));
            QCOMPARE(test::readAll(dest), body_);
        } else {
            QVERIFY(!got.error.isEmpty());
            QCOMPARE(test::readAll(dest), QByteArray("EARLIER"));
        }
        // No half-written file is left under another name either.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("PLTF.MDB")});
        QCOMPARE(server_.requests().size(), 1);
        const auto& req = server_.requests().first();
        QCOMPARE(req.method, QByteArray("GET"));
        // The program introduces itself by the name of its executable.
        QCOMPARE(req.header("User-Agent"), QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8());
    }

    void noConnectionIsAFailure()
    {
        // Starting and closing a server gives an address where nobody listens any more, without
        // guessing a port.
        test::HttpServer closed;
        QVERIFY(closed.start());
        const QString address = closed.url(QStringLiteral("/destek/zep.exe"));
        closed.close();
        QTemporaryDir dir;
        const QString dest = dir.filePath(QStringLiteral("ZEP.NEW"));
        const web::DownloadResult got = web::downloadToFile(address, dest, {1000, 2000, 10000});
        QVERIFY(!got.ok);
        // 0 tells that no HTTP answer came at all.
        QCOMPARE(got.status, 0);
        QVERIFY(!QFile::exists(dest));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    void anEmptyAnswerIsAnEmptyFile()
    {
        test::HttpServer::Response r;
        r.contentType = "application/octet-stream";
        server_.setResponse(QStringLiteral("/empty"), r);
        QTemporaryDir dir;
        const QString dest = dir.filePath(QStringLiteral("copy.avi"));
        // A cap of 0 admits an answer of 0 bytes, since only exceeding the cap is a failure.
        const web::DownloadResult got =
            web::downloadToFile(server_.url(QStringLiteral("/empty")), dest, {0, 2000, 10000});
        QVERIFY(got.ok);
        QVERIFY(QFile::exists(dest));
        QCOMPARE(QFileInfo(dest).size(), qint64(0));
    }
};

ZEP_TEST(DownloadTest)
#include "tst_download.moc"
