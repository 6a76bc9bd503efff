#include "exchangesupport.h"
#include "support/fixture.h"
#include "support/httpserver.h"
#include "support/testmain.h"
#include "web/exchange.h"
#include "web/update.h"

#include <sodium.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace zep;

namespace {

const QByteArray kInstalled = "ELF the installed program";
const QByteArray kPrevious = "ELF the program before it";

struct Keys {
    QByteArray pk{crypto_sign_PUBLICKEYBYTES, '\0'};
    QByteArray sk{crypto_sign_SECRETKEYBYTES, '\0'};
    Keys()
    {
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()), reinterpret_cast<unsigned char*>(sk.data()));
    }
    QByteArray sign(const QByteArray& m) const
    {
        QByteArray sig(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(m.constData()), quint64(m.size()),
                             reinterpret_cast<const unsigned char*>(sk.constData()));
        return sig;
    }
};

QByteArray program(int size)
{
    QByteArray p;
    for (int i = 0; i < size; ++i)
        p.append(char((i * 31 + 7) % 256));
    return p;
}

// An installation with its program file, the previous one and the site.
struct Installation {
    test::ProgramFolder pf;
    test::HttpServer site;
    test::RecordingSurface surface;
    web::Exchange ex;
    web::UpdateExchange update{pf.context(), ex, surface};
    Keys keys;

    Installation()
    {
        if (sodium_init() < 0)
            qFatal("libsodium could not be initialised");
        site.start();
        pf.installSettings().setValue(QStringLiteral("site/049"), site.base());
        pf.installSettings().setValue(web::kUpdateKeySetting, QString::fromLatin1(keys.pk.toHex()));
        ex.timing = {0, 500, 20000};
        test::writeFile(file(QStringLiteral("ZEP.EXE")), kInstalled);
        test::writeFile(file(QStringLiteral("ZEP1.EXE")), kPrevious);
    }
    QString file(const QString& name) const { return pf.programFile(name); }
    void serve(const QString& path, const QByteArray& body, int status = 200)
    {
        test::HttpServer::Response r;
        r.status = status;
        r.contentType = "application/octet-stream";
        r.body = body;
        site.setResponse(path, r);
    }
    void unchanged() const
    {
        QCOMPARE(test::readAll(file(QStringLiteral("ZEP.EXE"))), kInstalled);
        QCOMPARE(test::readAll(file(QStringLiteral("ZEP1.EXE"))), kPrevious);
        // Nothing half-downloaded is left beside them.
        QCOMPARE(QDir(pf.drive(u'C') + QStringLiteral("/CO/TRN_PROG")).entryList(QDir::Files),
                 (QStringList{QStringLiteral("ZEP.EXE"), QStringLiteral("ZEP.INI"), QStringLiteral("ZEP1.EXE")}));
        QCOMPARE(surface.ended, 0);
        QVERIFY(!surface.animating);
    }
};

}  // namespace

class UpdateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(sodium_init() >= 0); }

    void tampered_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("one flipped byte") << "flipped";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("one byte appended") << "appended";
        QTest::newRow("signed with another key") << "otherkey";
        QTest::newRow("signature of another file") << "otherfile";
        QTest::newRow("garbage signature") << "garbage";
        QTest::newRow("signature one byte short") << "shortsig";
        QTest::newRow("signature one byte long") << "longsig";
        QTest::newRow("signature missing") << "nosig";
        QTest::newRow("no public key set") << "nokey";
        QTest::newRow("public key setting not a key") << "badkey";
    }
    void tampered()
    {
        QFETCH(QString, kind);
        Installation in;
        const QByteArray genuine = program(3000);
        QByteArray served = genuine;
        QByteArray sig = in.keys.sign(genuine);
        if (kind == QLatin1String("flipped"))
            served[1234] = char(served[1234] ^ 0x01);
        else if (kind == QLatin1String("truncated"))
            served.chop(1);
        else if (kind == QLatin1String("appended"))
            served.append('\0');
        else if (kind == QLatin1String("otherkey"))
            sig = Keys().sign(genuine);
        else if (kind == QLatin1String("otherfile"))
            sig = in.keys.sign(program(2999) + "!");
        else if (kind == QLatin1String("garbage"))
            sig = QByteArray(crypto_sign_BYTES, 'g');
        else if (kind == QLatin1String("shortsig"))
            sig.chop(1);
        else if (kind == QLatin1String("longsig"))
            sig.append('\n');
        else if (kind == QLatin1String("nokey"))
            in.pf.installSettings().remove(web::kUpdateKeySetting);
        else if (kind == QLatin1String("badkey"))
            in.pf.installSettings().setValue(web::kUpdateKeySetting, QStringLiteral("FEDERASYON"));
        in.serve(QStringLiteral("/destek/zep.exe"), served);
        if (kind != QLatin1String("nosig"))
            in.serve(QStringLiteral("/destek/zep.exe.sig"), sig);

        // The page announces the size of what is served: only the signature can tell.
        in.update.pageArrived(QStringLiteral("KODX") + QString::number(served.size()));

        using namespace web::texts;
        QCOMPARE(in.pf.prompts().texts(), (QStringList{kUpdateAnnounce, kUpdateDownloaded}));
        in.unchanged();
        QVERIFY(in.ex.updateRunning);
        QCOMPARE(in.surface.look.width, 211);
        QCOMPARE(in.surface.look.caption, QStringLiteral("Lütfen Bekleyiniz"));
    }

    void pagesThatChangeNothing_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("situation");
        QTest::newRow("KODX alone") << "KODX"
                                    << "";
        QTest::newRow("not KODX") << "KODY3000"
                                  << "";
        QTest::newRow("same size") << "KODX" + QString::number(kInstalled.size()) << "";
        QTest::newRow("installed program missing") << "KODX3000"
                                                   << "missing";
        QTest::newRow("records merge started") << "KODX3000"
                                               << "merge";
        QTest::newRow("update already running") << "KODX3000"
                                                << "running";
        QTest::newRow("size not a number") << "KODX30O0"
                                           << "";
    }
    void pagesThatChangeNothing()
    {
        QFETCH(QString, title);
        QFETCH(QString, situation);
        Installation in;
        in.serve(QStringLiteral("/destek/zep.exe"), program(3000));
        in.serve(QStringLiteral("/destek/zep.exe.sig"), in.keys.sign(program(3000)));
        if (situation == QLatin1String("missing"))
            QFile::remove(in.file(QStringLiteral("ZEP.EXE")));
        in.ex.recordsMergeStarted = situation == QLatin1String("merge");
        in.ex.updateRunning = situation == QLatin1String("running");
        in.update.pageArrived(title);
        QVERIFY(in.pf.prompts().shown().isEmpty());
        QCOMPARE(in.ex.updateRunning, situation == QLatin1String("running"));
        QVERIFY(in.surface.looks.isEmpty());
        QTest::qWait(50);
        QVERIFY(in.site.requests().isEmpty());
        if (situation != QLatin1String("missing"))
            in.unchanged();
    }

    void failedOrWrongDownloads_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("failureMessage");
        QTest::newRow("server error") << "500" << true;
        QTest::newRow("no connection") << "closed" << true;
        QTest::newRow("longer than announced") << "longer" << true;
        QTest::newRow("endless body") << "endless" << true;
        QTest::newRow("server stops answering") << "stall" << true;
        QTest::newRow("shorter than announced") << "shorter" << false;
        QTest::newRow("size with a leading zero") << "zero" << false;
    }
    void failedOrWrongDownloads()
    {
        QFETCH(QString, kind);
        QFETCH(bool, failureMessage);
        Installation in;
        const QByteArray p = program(3000);
        QString size = QString::number(p.size());
        test::HttpServer::Response r;
        r.contentType = "application/octet-stream";
        r.body = p;
        if (kind == QLatin1String("500"))
            r.status = 500;
        else if (kind == QLatin1String("longer"))
            size = QString::number(p.size() - 1);
        else if (kind == QLatin1String("shorter"))
            size = QString::number(p.size() + 1);
        else if (kind == QLatin1String("zero"))
            size = u'0' + size;
        else if (kind == QLatin1String("endless"))
            r.endlessBytes = 4 * 1024 * 1024;
        else if (kind == QLatin1String("stall")) {
            r.stall = true;
            size = QString::number(p.size() + 2000000);
        }
        in.site.setResponse(QStringLiteral("/destek/zep.exe"), r);
        in.serve(QStringLiteral("/destek/zep.exe.sig"), in.keys.sign(p));
        if (kind == QLatin1String("closed")) {
            test::HttpServer closed;
            QVERIFY(closed.start());
            in.pf.installSettings().setValue(QStringLiteral("site/049"), closed.base());
        }
        in.update.pageArrived(QStringLiteral("KODX") + size);
        using namespace web::texts;
        QCOMPARE(in.pf.prompts().texts(),
                 (QStringList{kUpdateAnnounce, failureMessage ? kUpdateDownloadFailed : kUpdateDownloaded}));
        in.unchanged();
        QVERIFY(in.ex.updateRunning);
        // After a failed update "Giriş" keeps its waiting look; it still logs in.
        QCOMPARE(in.surface.look.caption, QStringLiteral("Lütfen Bekleyiniz"));
        QCOMPARE(in.surface.animationStarts, 1);
    }

    void genuineUpdate_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("animation");
        using namespace web::texts;
        QTest::newRow("one-digit size, animation fetched") << 5 << "fetch";
        QTest::newRow("animation present") << 3000 << "present";
        QTest::newRow("animation download fails") << 3000 << "fails";
    }
    void genuineUpdate()
    {
        QFETCH(int, size);
        QFETCH(QString, animation);
        Installation in;
        const QByteArray p = program(size);
        in.serve(QStringLiteral("/destek/zep.exe"), p);
        in.serve(QStringLiteral("/destek/zep.exe.sig"), in.keys.sign(p));
        const QByteArray avi = "RIFF....AVI LIST";
        in.serve(QStringLiteral("/destek/copy.zip"), avi, animation == QLatin1String("fails") ? 500 : 200);
        const QString aviFile = in.file(QStringLiteral("copy.avi"));
        if (animation == QLatin1String("present"))
            QVERIFY(test::writeFile(aviFile, "OWN ANIMATION"));
        // The key may be given in base64 as well.
        in.pf.installSettings().setValue(web::kUpdateKeySetting, QString::fromLatin1(in.keys.pk.toBase64()));

        in.update.pageArrived(QStringLiteral("KODX") + QString::number(size));

        using namespace web::texts;
        const QStringList expected =
            animation == QLatin1String("present")
                ? QStringList{kUpdateAnnounce, kUpdateDownloaded, kUpdateDoneLoginAgain}
                : QStringList{kUpdateAnnounce, kUpdateDownloaded, kUpdateDone, kUpdateLoginAgain};
        QCOMPARE(in.pf.prompts().texts(), expected);
        QCOMPARE(test::readAll(in.file(QStringLiteral("ZEP.EXE"))), p);
        QVERIFY(QFileInfo(in.file(QStringLiteral("ZEP.EXE"))).isExecutable());
        QCOMPARE(test::readAll(in.file(QStringLiteral("ZEP1.EXE"))), kInstalled);
        QVERIFY(!QFile::exists(in.file(QStringLiteral("ZEP.NEW"))));
        QVERIFY(!QFile::exists(in.file(QStringLiteral("ZEP.SIG"))));
        if (animation == QLatin1String("fetch"))
            QCOMPARE(test::readAll(aviFile), avi);
        else if (animation == QLatin1String("present"))
            QCOMPARE(test::readAll(aviFile), QByteArray("OWN ANIMATION"));
        else
            QVERIFY(!QFile::exists(aviFile));
        QCOMPARE(in.surface.ended, 1);
        QVERIFY(!in.surface.animating);
        QCOMPARE(in.site.requestsFor(QStringLiteral("/destek/copy.zip")).size(),
                 animation == QLatin1String("present") ? 0 : 1);
    }

    void keyText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        const QByteArray k(32, '\x5a');
        QTest::newRow("hex") << QString::fromLatin1(k.toHex()) << true;
        QTest::newRow("hex upper case") << QString::fromLatin1(k.toHex().toUpper()) << true;
        QTest::newRow("base64") << QString::fromLatin1(k.toBase64()) << true;
        QTest::newRow("hex one digit short") << QString::fromLatin1(k.toHex().left(63)) << false;
        QTest::newRow("base64 of 31 bytes") << QString::fromLatin1(k.left(31).toBase64()) << false;
        QTest::newRow("empty") << QString() << false;
    }
    void keyText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const QByteArray k = web::publicKeyFromText(text);
        QCOMPARE(!k.isEmpty(), valid);
        if (valid)
            QCOMPARE(k, QByteArray(32, '\x5a'));
    }
};

ZEP_TEST(UpdateTest)
#include "tst_update.moc"
