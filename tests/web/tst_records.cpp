#include "data/clubs.h"
#include "data/db.h"
#include "data/keys.h"
#include "data/schema.h"
#include "exchangesupport.h"
#include "support/fixture.h"
#include "support/httpserver.h"
#include "support/testmain.h"
#include "web/exchange.h"
#include "web/records.h"

#include <QFile>
#include <QTest>

using namespace zep;

namespace {

const QString kStamp = QStringLiteral("20261221103000");
const QString kKey = QStringLiteral("0815");
const QString kFilePath = QStringLiteral("/db/Fed0815.ZIP");

QString title(const QString& size)
{
    return QStringLiteral("KODX") + kStamp + kKey + size;
}

// A club, the federation site and the records page handler, as one start of the program.
struct Start {
    test::ProgramFolder pf;
    test::HttpServer site;
    test::RecordingSurface surface;
    web::Exchange ex;
    web::RecordsExchange records{pf.context(), ex, surface};
    int resultsRequests = 0;

    Start()
    {
        site.start();
        pf.installSettings().setValue(QStringLiteral("site/049"), site.base());
        pf.createClubDatabase();
        ex.timing = {0, 500, 20000};
        records.requestResults = [this] { ++resultsRequests; };
    }

    void serve(const QByteArray& file)
    {
        test::HttpServer::Response r;
        r.contentType = "application/octet-stream";
        r.body = file;
        site.setResponse(kFilePath, r);
    }
    QString recordsFile() const { return pf.programFile(QStringLiteral("PLTF.MDB")); }
    QString linkValue(const QString& column) { return db::text(*db::federationLink(pf.club(), column), column); }
    qint64 persons() { return pf.club().count(QStringLiteral("select count(*) from C_MUSTERI")); }
};

}  // namespace

class RecordsPageTest : public QObject {
    Q_OBJECT
private slots:
    void titleLayout_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("size");
        QTest::newRow("21 characters") << title(QString()).left(21) << false << ""
                                       << ""
                                       << "";
        QTest::newRow("22 characters: empty size") << title(QString()) << true << kStamp << kKey << "";
        QTest::newRow("with a size") << title(QStringLiteral("40960")) << true << kStamp << kKey << "40960";
        QTest::newRow("not KODX") << QStringLiteral("KODY") + kStamp + kKey + QStringLiteral("1") << false << ""
                                  << ""
                                  << "";
        QTest::newRow("lower case kodx") << QStringLiteral("kodx") + kStamp + kKey + QStringLiteral("1") << false << ""
                                         << ""
                                         << "";
    }
    void titleLayout()
    {
        QFETCH(QString, title);
        QFETCH(bool, announced);
        const auto t = web::readRecordsTitle(title);
        QCOMPARE(t.has_value(), announced);
        if (!t)
            return;
        QTEST(t->stamp, "stamp");
        QTEST(t->clubKey, "key");
        QTEST(t->sizeText, "size");
    }

    void titlesThatDownloadNothing_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");  // empty: none
        QTest::newRow("21 characters") << title(QString()).left(21) << "";
        QTest::newRow("22 characters, no size") << title(QString()) << web::texts::kRecordsBadSize.arg(QString());
        QTest::newRow("size not a number") << title(QStringLiteral("12a")) << web::texts::kRecordsBadSize.arg("12a");
        QTest::newRow("negative size") << title(QStringLiteral("-5")) << web::texts::kRecordsBadSize.arg("-5");
        QTest::newRow("size with a blank") << title(QStringLiteral(" 5")) << web::texts::kRecordsBadSize.arg(" 5");
        QTest::newRow("no KODX") << QStringLiteral("BOŞ SAYFA BURADA YOK 12345") << "";
    }
    void titlesThatDownloadNothing()
    {
        QFETCH(QString, title);
        QFETCH(QString, message);
        Start s;
        s.serve(test::recordsFileBytes(s.pf.drive(u'D'), {test::fedRow("ALİ", "VELİ", 2)}));
        s.records.pageArrived(title);
        if (message.isEmpty()) {
            QVERIFY(s.pf.prompts().shown().isEmpty());
        } else {
            QCOMPARE(s.pf.prompts().texts(), QStringList{message});
            QCOMPARE(s.pf.prompts().lastKind(), MessageKind::Error);
        }
        QVERIFY(!s.ex.recordsMergeStarted);
        QVERIFY(s.surface.looks.isEmpty());
        QCOMPARE(s.surface.animationStarts, 0);
        QTest::qWait(50);
        QVERIFY(s.site.requests().isEmpty());
        QCOMPARE(s.persons(), qint64(0));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("messages");
        using namespace web::texts;
        QTest::newRow("server error page") << "500" << QStringList{kRecordsAnnounce, kRecordsMissing};
        QTest::newRow("file not found") << "404" << QStringList{kRecordsAnnounce, kRecordsMissing};
        QTest::newRow("no connection") << "closed" << QStringList{kRecordsAnnounce, kRecordsMissing};
        QTest::newRow("longer than announced") << "longer" << QStringList{kRecordsAnnounce, kRecordsMissing};
        QTest::newRow("endless body") << "endless" << QStringList{kRecordsAnnounce, kRecordsMissing};
        QTest::newRow("server stops answering") << "stall" << QStringList{kRecordsAnnounce, kRecordsMissing};
        QTest::newRow("shorter than announced")
            << "shorter" << QStringList{kRecordsAnnounce, kRecordsReceived, kRecordsWrongSize};
        QTest::newRow("empty answer") << "empty" << QStringList{kRecordsAnnounce, kRecordsReceived, kRecordsWrongSize};
        QTest::newRow("not a database") << "junk" << QStringList{kRecordsAnnounce, kRecordsReceived, kRecordsWrongSize};
        QTest::newRow("a database without C_MUSTERI")
            << "notable" << QStringList{kRecordsAnnounce, kRecordsReceived, kRecordsWrongSize};
    }
    void failures()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, messages);
        Start s;
        s.pf.club().exec(QStringLiteral("UPDATE C_UYELIKSURESI SET E4 = 'ESKI', E3 = '' WHERE Durum_Key = 1"));
        test::addPerson(s.pf.club(), {{QStringLiteral("Adi"), QStringLiteral("ALİ")},
                                      {QStringLiteral("Soyadi"), QStringLiteral("VELİ")}});
        QByteArray file = test::recordsFileBytes(s.pf.drive(u'D'), {test::fedRow("ALİ", "VELİ", 2, "S1")});
        qint64 announced = file.size();
        test::HttpServer::Response r;
        r.contentType = "application/octet-stream";
        r.body = file;
        if (kind == QLatin1String("500") || kind == QLatin1String("404")) {
            r.status = kind.toInt();
            r.body = test::HttpServer::htmlPage(QStringLiteral("Hata"), QString(file.size(), u'x'));
            announced = r.body.size();  // even an error page of the right size is no file
        } else if (kind == QLatin1String("longer")) {
            announced = file.size() - 1;
        } else if (kind == QLatin1String("shorter")) {
            announced = file.size() + 1;
        } else if (kind == QLatin1String("endless")) {
            r.endlessBytes = 4 * 1024 * 1024;
        } else if (kind == QLatin1String("stall")) {
            announced = file.size() + 2000000;
            r.stall = true;
        } else if (kind == QLatin1String("empty")) {
            r.body.clear();
        } else if (kind == QLatin1String("junk")) {
            r.body = QByteArray(4096, 'j');
            announced = r.body.size();
        } else if (kind == QLatin1String("notable")) {
            const QString other = s.pf.drive(u'D') + QStringLiteral("/other.db");
            {
                auto c = db::Connection::open(other, db::OpenMode::Create);
                c->exec(QStringLiteral("CREATE TABLE BASKA (x INTEGER)"));
            }
            r.body = test::readAll(other);
            announced = r.body.size();
        }
        s.site.setResponse(kFilePath, r);
        if (kind == QLatin1String("closed")) {
            test::HttpServer closed;
            QVERIFY(closed.start());
            s.pf.installSettings().setValue(QStringLiteral("site/049"), closed.base());
        }
        // A file of an earlier merge is replaced in any case.
        QVERIFY(test::writeFile(s.recordsFile(), "EARLIER"));
        QFile::setPermissions(s.recordsFile(), QFile::ReadOwner);

        s.records.pageArrived(title(QString::number(announced)));

        QCOMPARE(s.pf.prompts().texts(), messages);
        QVERIFY(!QFile::exists(s.recordsFile()));
        QVERIFY(s.ex.recordsMergeStarted);
        // The club database as it was: the next start tries again.
        QCOMPARE(s.linkValue(QStringLiteral("E4")), QStringLiteral("ESKI"));
        QCOMPARE(s.linkValue(QStringLiteral("E3")), QString());
        QCOMPARE(s.persons(), qint64(1));
        QCOMPARE(s.pf.club().scalar(QStringLiteral("select Vergi_Numarasi from C_MUSTERI")).toString(), QString());
        QVERIFY(s.ex.federationClubKey.isEmpty());
        QCOMPARE(s.resultsRequests, 0);
        // "Giriş" waited and came back; the animation ran and stopped.
        QCOMPARE(s.surface.looks.size(), 2);
        QCOMPARE(s.surface.looks[0].width, 211);
        QCOMPARE(s.surface.looks[0].caption, QStringLiteral("Lütfen Bekleyiniz"));
        QCOMPARE(s.surface.look.width, 90);
        QCOMPARE(s.surface.look.caption, QStringLiteral("Giriş"));
        QCOMPARE(s.surface.animationStarts, 1);
        QVERIFY(!s.surface.animating);
        // A second page in the same run does nothing.
        s.pf.prompts().clear();
        s.records.pageArrived(title(QString::number(announced)));
        QVERIFY(s.pf.prompts().shown().isEmpty());
    }

    void mergedOnceThenUpdatedAfterTheFileIsGone()
    {
        Start s;
        s.pf.club().exec(QStringLiteral("UPDATE C_UYELIKSURESI SET E4 = 'ESKI' WHERE Durum_Key = 1"));
        const QByteArray file = test::recordsFileBytes(
            s.pf.drive(u'D'), {test::fedRow("ALİ", "VELİ", 2, "S1", "1. DAN"), test::fedRow("AYŞE", "KAYA", 3, "S2")});
        s.serve(file);
        const QString t = title(QString::number(file.size()));
        s.records.pageArrived(t);
        using namespace web::texts;
        QCOMPARE(s.pf.prompts().texts(), (QStringList{kRecordsAnnounce, kRecordsReceived, kMergeDone}));
        QCOMPARE(test::readAll(s.recordsFile()), file);
        QCOMPARE(s.persons(), qint64(2));
        QCOMPARE(s.linkValue(QStringLiteral("E4")), kStamp);
        QCOMPARE(s.linkValue(QStringLiteral("E3")), kKey);
        QCOMPARE(s.ex.federationClubKey, kKey);
        QCOMPARE(s.ex.recordsStamp, kStamp);
        QCOMPARE(s.resultsRequests, 1);
        QCOMPARE(s.surface.look.caption, QStringLiteral("Giriş"));
        QVERIFY(!s.surface.animating);

        // The next start: the same stamp with PLTF.MDB present does nothing.
        {
            test::RecordingSurface surface;
            web::Exchange ex;
            ex.recordsStamp = s.linkValue(QStringLiteral("E4"));
            web::RecordsExchange again(s.pf.context(), ex, surface);
            s.pf.prompts().clear();
            s.site.clearRequests();
            again.pageArrived(t);
            QVERIFY(s.pf.prompts().shown().isEmpty());
            QVERIFY(!ex.recordsMergeStarted);
            QTest::qWait(50);
            QVERIFY(s.site.requests().isEmpty());
        }

        // Without the file the same records are fetched again: found by name now, updated, none added.
        QVERIFY(QFile::remove(s.recordsFile()));
        s.pf.club().exec(QStringLiteral("UPDATE C_MUSTERI SET Vergi_Numarasi = 'ELDEN'"));
        test::RecordingSurface surface;
        web::Exchange ex;
        ex.recordsStamp = s.linkValue(QStringLiteral("E4"));
        ex.timing = {0, 500, 20000};
        web::RecordsExchange again(s.pf.context(), ex, surface);
        s.pf.prompts().clear();
        again.pageArrived(t);
        QCOMPARE(s.pf.prompts().texts(), (QStringList{kRecordsAnnounce, kRecordsReceived, kMergeDone}));
        QCOMPARE(s.persons(), qint64(2));
        QCOMPARE(s.pf.club().count(QStringLiteral("select count(*) from C_MUSTERI where Vergi_Numarasi = 'ELDEN'")),
                 qint64(0));
        QCOMPARE(db::counterValue(s.pf.club(), db::Counter::Person), qint64(2));
    }

    void sameNamesGiveTheNote()
    {
        Start s;
        for (int i = 0; i < 2; ++i)
            test::addPerson(s.pf.club(), {{QStringLiteral("Adi"), QStringLiteral("MEHMET")},
                                          {QStringLiteral("Soyadi"), QStringLiteral("DEMİR")}});
        const QByteArray file = test::recordsFileBytes(
            s.pf.drive(u'D'), {test::fedRow("MEHMET", "DEMİR", 2, "S1"), test::fedRow("YENİ", "KİŞİ", 2, "S2")});
        s.serve(file);
        s.records.pageArrived(title(QString::number(file.size())));
        using namespace web::texts;
        QCOMPARE(s.pf.prompts().texts(), (QStringList{kRecordsAnnounce, kRecordsReceived, kMergeDoneSameName}));
        QCOMPARE(s.persons(), qint64(3));
        QCOMPARE(s.pf.club().count(QStringLiteral("select count(*) from C_MUSTERI where Vergi_Numarasi = 'S1'")),
                 qint64(0));
    }

    void whileTheUpdateRunsNothing()
    {
        Start s;
        s.ex.updateRunning = true;
        s.records.pageArrived(title(QStringLiteral("100")));
        QVERIFY(s.pf.prompts().shown().isEmpty());
        QVERIFY(!s.ex.recordsMergeStarted);
    }
};

class RecordsMergeTest : public QObject {
    Q_OBJECT

    static qint64 keyOf(db::Connection& c, const QString& adi)
    {
        return c.scalar(QStringLiteral("select Musteri_Key from C_MUSTERI where Adi = ?"), {adi}).toLongLong();
    }

private slots:
    void edgeCases()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        auto person = [&](qint64 key, const QString& adi, const QString& soyadi) {
            test::addPerson(c, {{QStringLiteral("Musteri_Key"), key},
                                {QStringLiteral("Adi"), adi},
                                {QStringLiteral("Soyadi"), soyadi},
                                {QStringLiteral("Vergi_Numarasi"), QStringLiteral("ESKİ")},
                                {QStringLiteral("E16"), QStringLiteral("KULÜBÜMÜZ")}});
        };
        person(1, QStringLiteral("AHMET"), QStringLiteral("YILMAZ"));
        person(2, QStringLiteral("  AYŞE "), QStringLiteral("KAYA"));
        person(3, QStringLiteral("MEHMET"), QStringLiteral("DEMİR"));
        person(4, QStringLiteral("MEHMET "), QStringLiteral("DEMİR"));
        db::setCounter(c, db::Counter::Person, 10);

        QVariantMap ahmet = test::fedRow(QStringLiteral(" AHMET  "), QStringLiteral("YILMAZ "), 2, QStringLiteral("S1"),
                                         QStringLiteral("3. DAN"));
        ahmet.insert(QStringLiteral("M1"), QStringLiteral("2025-05-01"));
        ahmet.insert(QStringLiteral("User"), QStringLiteral("FED"));
        ahmet.insert(QStringLiteral("E16"), QStringLiteral("FEDERASYON KULÜBÜ"));
        QVariantMap ali = test::fedRow(QStringLiteral("ALİ"), QStringLiteral("VELİ"), 3, QStringLiteral("S7"),
                                       QStringLiteral("1. KYU"));
        ali.insert(QStringLiteral("E42"), QStringLiteral("12345678950"));
        ali.insert(QStringLiteral("E67"), 7);
        ali.insert(QStringLiteral("M1"), QStringLiteral("2024-01-02"));
        const QByteArray file = test::recordsFileBytes(
            pf.drive(u'D'),
            {ahmet, test::fedRow(QStringLiteral("AYŞE"), QStringLiteral("KAYA"), 5, QStringLiteral("S2")),
             test::fedRow(QStringLiteral("MEHMET"), QStringLiteral("DEMİR"), 2, QStringLiteral("S3")),
             test::fedRow(QStringLiteral("ZEYNEP"), QStringLiteral("AK"), 1, QStringLiteral("S4")),
             test::fedRow(QStringLiteral("CAN"), QStringLiteral("ER"), QVariant(), QStringLiteral("S5")), ali,
             test::fedRow(QStringLiteral("ALİ"), QStringLiteral("VELİ"), 2, QStringLiteral("S9"),
                          QStringLiteral("2. KYU")),
             test::fedRow(QStringLiteral("ELİF"), QStringLiteral("SU"), 2, QStringLiteral("S8"))});
        const QString records = pf.programFile(QStringLiteral("PLTF.MDB"));
        QVERIFY(test::writeFile(records, file));

        const web::MergeOutcome m = web::mergeRecords(pf.programFile(QStringLiteral("PLT.MDB")), records, kStamp, kKey);
        QCOMPARE(m.status, web::MergeOutcome::Merged);
        QVERIFY(m.sameName);
        QCOMPARE(m.added, 2);
        QCOMPARE(m.updated, 3);

        // Extra blanks on either side still match; the federation's values are copied as text.
        const auto a = c.first(QStringLiteral("select * from C_MUSTERI where Musteri_Key = 1"));
        QCOMPARE(db::text(*a, QStringLiteral("Vergi_Numarasi")), QStringLiteral("S1"));
        QCOMPARE(db::text(*a, QStringLiteral("E25")), QStringLiteral("3. DAN"));
        QCOMPARE(db::text(*a, QStringLiteral("E75")), QStringLiteral("3. DAN"));
        QCOMPARE(db::date(*a, QStringLiteral("M1")), QStringLiteral("01.05.2025"));
        QCOMPARE(db::text(*a, QStringLiteral("User")), QStringLiteral("FED"));
        // Only those columns: the club's own values stay.
        QCOMPARE(db::text(*a, QStringLiteral("E16")), QStringLiteral("KULÜBÜMÜZ"));
        QCOMPARE(db::text(*a, QStringLiteral("Adi")), QStringLiteral("AHMET"));
        QCOMPARE(c.scalar(QStringLiteral("select Vergi_Numarasi from C_MUSTERI where Musteri_Key = 2")).toString(),
                 QStringLiteral("S2"));
        // Same-name persons are left alone.
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI where Musteri_Key in (3, 4) and "
                                        "Vergi_Numarasi = 'ESKİ'")),
                 qint64(2));
        // Terfi below 2 or empty: ignored.
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI where Adi in ('ZEYNEP', 'CAN')")), qint64(0));
        // New persons above the larger counter, with every shared column and their types; Terfi empty.
        QCOMPARE(keyOf(c, QStringLiteral("ALİ")), qint64(11));
        QCOMPARE(keyOf(c, QStringLiteral("ELİF")), qint64(12));
        const auto n =
            c.first(QStringLiteral("select *, typeof(E67) as t67, typeof(Terfi) as tt from C_MUSTERI "
                                   "where Musteri_Key = 11"));
        QCOMPARE(db::text(*n, QStringLiteral("E42")), QStringLiteral("12345678950"));
        QCOMPARE(db::text(*n, QStringLiteral("t67")), QStringLiteral("integer"));
        QCOMPARE(db::integer(*n, QStringLiteral("E67")), qint64(7));
        QCOMPARE(db::text(*n, QStringLiteral("tt")), QStringLiteral("null"));
        QCOMPARE(db::text(*n, QStringLiteral("E25")), QStringLiteral("2. KYU"));
        QCOMPARE(db::text(*n, QStringLiteral("E75")), QStringLiteral("2. KYU"));
        // The second ALİ VELİ row found the person the first one added, and its
        // empty M1 is no date.
        QCOMPARE(db::text(*n, QStringLiteral("Vergi_Numarasi")), QStringLiteral("S9"));
        QVERIFY(db::isEmpty(*n, QStringLiteral("M1")));
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), qint64(6));
        QCOMPARE(db::counterValue(c, db::Counter::Person), qint64(12));
        QCOMPARE(db::text(*db::federationLink(c, QStringLiteral("E3, E4")), QStringLiteral("E4")), kStamp);
        QCOMPARE(db::text(*db::federationLink(c, QStringLiteral("E3, E4")), QStringLiteral("E3")), kKey);
    }

    void newKeysAboveTheLargerCounter_data()
    {
        QTest::addColumn<qint64>("counter");
        QTest::addColumn<qint64>("largestKey");
        QTest::addColumn<qint64>("firstNew");
        QTest::newRow("counter above the keys") << qint64(40) << qint64(7) << qint64(41);
        QTest::newRow("keys above the counter") << qint64(3) << qint64(57) << qint64(58);
        QTest::newRow("both equal") << qint64(9) << qint64(9) << qint64(10);
        QTest::newRow("empty club") << qint64(0) << qint64(0) << qint64(1);
    }
    void newKeysAboveTheLargerCounter()
    {
        QFETCH(qint64, counter);
        QFETCH(qint64, largestKey);
        QFETCH(qint64, firstNew);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        if (largestKey > 0)
            test::addPerson(c, {{QStringLiteral("Musteri_Key"), largestKey},
                                {QStringLiteral("Adi"), QStringLiteral("VAR")},
                                {QStringLiteral("Soyadi"), QStringLiteral("OLAN")}});
        db::setCounter(c, db::Counter::Person, counter);
        const QString records = pf.programFile(QStringLiteral("PLTF.MDB"));
        QVERIFY(test::writeFile(records, test::recordsFileBytes(pf.drive(u'D'), {test::fedRow("YENİ", "BİR", 2),
                                                                                 test::fedRow("YENİ", "İKİ", 2)})));
        const web::MergeOutcome m = web::mergeRecords(pf.programFile(QStringLiteral("PLT.MDB")), records, kStamp, kKey);
        QCOMPARE(m.status, web::MergeOutcome::Merged);
        QCOMPARE(keyOf(c, QStringLiteral("YENİ")), firstNew);
        QCOMPARE(c.scalar(QStringLiteral("select max(Musteri_Key) from C_MUSTERI")).toLongLong(), firstNew + 1);
        QCOMPARE(db::counterValue(c, db::Counter::Person), firstNew + 1);
    }

    void columnsByNameWithoutRegardToCase()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        const QString records = pf.programFile(QStringLiteral("PLTF.MDB"));
        {
            // The program's own schema with the names written in other cases:
            // the same definition to the engine.
            auto f = db::Connection::open(records, db::OpenMode::Create);
            db::schema::ensureClub(*f);
            for (const char* rename : {"Musteri_Key TO musteri_key", "E42 TO e42", "Adi TO ADI", "Soyadi TO soyadi",
                                       "Terfi TO TERFI", "Vergi_Numarasi TO vergi_numarasi", "User TO user"})
                f->exec(QStringLiteral("ALTER TABLE C_MUSTERI RENAME COLUMN ") + QLatin1String(rename));
            f->exec(
                QStringLiteral("INSERT INTO c_musteri (e42, ADI, soyadi, TERFI, vergi_numarasi, e25, m1, user, e67, "
                               "e53, musteri_key) VALUES ('11111111110', 'YENİ', 'KİŞİ', 4, 'S1', '2. DAN', "
                               "NULL, 'FED', 3, '007', 777)"));
        }
        const web::MergeOutcome m = web::mergeRecords(pf.programFile(QStringLiteral("PLT.MDB")), records, kStamp, kKey);
        QCOMPARE(m.status, web::MergeOutcome::Merged);
        const auto n = c.first(QStringLiteral("select *, typeof(E67) t67 from C_MUSTERI"));
        QVERIFY(n);
        QCOMPARE(db::integer(*n, QStringLiteral("Musteri_Key")), qint64(1));
        QCOMPARE(db::text(*n, QStringLiteral("E42")), QStringLiteral("11111111110"));
        QCOMPARE(db::text(*n, QStringLiteral("Adi")), QStringLiteral("YENİ"));
        QCOMPARE(db::text(*n, QStringLiteral("User")), QStringLiteral("FED"));
        QCOMPARE(db::text(*n, QStringLiteral("t67")), QStringLiteral("integer"));
        QCOMPARE(db::text(*n, QStringLiteral("E53")), QStringLiteral("007"));
        QVERIFY(db::isEmpty(*n, QStringLiteral("Terfi")));

        // A table of a definition of its own (a column more) is not the program's: refused, nothing merged.
        {
            auto f = db::Connection::open(records, db::OpenMode::ReadWrite);
            f->exec(QStringLiteral("ALTER TABLE c_musteri ADD COLUMN FAZLA TEXT"));
        }
        const qint64 persons = c.count(QStringLiteral("select count(*) from C_MUSTERI"));
        const web::MergeOutcome again =
            web::mergeRecords(pf.programFile(QStringLiteral("PLT.MDB")), records, kStamp, kKey);
        QCOMPARE(again.status, web::MergeOutcome::Refused);
        QVERIFY2(again.error.contains(QStringLiteral("C_MUSTERI"), Qt::CaseInsensitive), qPrintable(again.error));
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), persons);
        QVERIFY(!c.columns(QStringLiteral("C_MUSTERI")).contains(QStringLiteral("FAZLA"), Qt::CaseInsensitive));
    }

    void aFailedMergeChangesNothing()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("AHMET")},
                            {QStringLiteral("Soyadi"), QStringLiteral("YILMAZ")}});
        c.exec(QStringLiteral("UPDATE C_UYELIKSURESI SET E4 = 'ESKI', E3 = '' WHERE Durum_Key = 1"));
        // A registry number the club holds only once: the second row's new person breaks the rule.
        c.exec(QStringLiteral("CREATE UNIQUE INDEX IX_TEST_SICIL ON C_MUSTERI(Vergi_Numarasi)"));
        const QString records = pf.programFile(QStringLiteral("PLTF.MDB"));
        QVERIFY(
            test::writeFile(records, test::recordsFileBytes(pf.drive(u'D'), {test::fedRow("AHMET", "YILMAZ", 2, "S1"),
                                                                             test::fedRow("YENİ", "KİŞİ", 2, "S1")})));
        const web::MergeOutcome m = web::mergeRecords(pf.programFile(QStringLiteral("PLT.MDB")), records, kStamp, kKey);
        QCOMPARE(m.status, web::MergeOutcome::Failed);
        QVERIFY(!m.error.isEmpty());
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), qint64(1));
        QCOMPARE(c.scalar(QStringLiteral("select Vergi_Numarasi from C_MUSTERI")).toString(), QString());
        QCOMPARE(db::counterValue(c, db::Counter::Person), qint64(1));
        QCOMPARE(db::text(*db::federationLink(c, QStringLiteral("E4")), QStringLiteral("E4")), QStringLiteral("ESKI"));
    }

    void theTrimmedNameLookupUsesAnIndex()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        const QString plan =
            c.rows(QStringLiteral("EXPLAIN QUERY PLAN SELECT Musteri_Key FROM C_MUSTERI WHERE trim(Adi) = ? AND "
                                  "trim(Soyadi) = ? LIMIT 2"),
                   {QStringLiteral("A"), QStringLiteral("B")})
                .value(0)
                .value(3)
                .toString();
        QVERIFY2(plan.contains(QLatin1String("USING INDEX")), qPrintable(plan));
    }
};

ZEP_TEST(RecordsPageTest)
ZEP_TEST(RecordsMergeTest)
#include "tst_records.moc"
