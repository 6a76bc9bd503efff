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

// Every column of every person up to that key (all when 0), with its type.
QString personsDump(db::Connection& c, qint64 upTo)
{
    QStringList out;
    for (const QSqlRecord& r :
         c.rows(QStringLiteral("select * from C_MUSTERI where ? = 0 or Musteri_Key <= ? order by Musteri_Key"),
                {upTo, upTo})) {
        QStringList values;
        for (int i = 0; i < r.count(); ++i)
            values.append(r.value(i).isNull() ? QStringLiteral("~") : r.value(i).toString());
        out.append(values.join(u'|'));
    }
    return out.join(u'\n');
}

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

    // A file of the announced size that is no records file the program can
    // use: a warning that says which file was refused and why, the file gone,
    // the club database as it was.
    void refusedFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");  // what the message says of the file
        QTest::newRow("not a database") << "junk" << web::texts::kRefusedNotDatabase;
        QTest::newRow("a database cut short") << "cut" << web::texts::kRefusedDamaged;
        QTest::newRow("a database without C_MUSTERI") << "notable"
                                                      << "C_MUSTERI tablosu bulunamadı";
        QTest::newRow("a database without a column the merge reads") << "nocolumn"
                                                                     << "E25 alanı bulunamadı";
        QTest::newRow("a trigger of its own") << "trigger"
                                              << "FEDTETIK";
        QTest::newRow("a view of its own") << "view"
                                           << "FEDGORUNUM";
    }
    void refusedFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        Start s;
        s.pf.club().exec(QStringLiteral("UPDATE C_UYELIKSURESI SET E4 = 'ESKI', E3 = '' WHERE Durum_Key = 1"));
        test::addPerson(s.pf.club(), {{QStringLiteral("Adi"), QStringLiteral("ALİ")},
                                      {QStringLiteral("Soyadi"), QStringLiteral("VELİ")}});
        const QString before = personsDump(s.pf.club(), 0);
        QList<QVariantMap> rows;
        for (int i = 0; i < 400; ++i)
            rows.append(test::fedRow(QStringLiteral("KİŞİ"), QString::number(i), 2, QStringLiteral("S%1").arg(i)));
        rows.append(test::fedRow(QStringLiteral("ALİ"), QStringLiteral("VELİ"), 2, QStringLiteral("S1")));
        QByteArray body = test::recordsFileBytes(s.pf.drive(u'D'), rows);
        const QString made = s.pf.drive(u'D') + QStringLiteral("/made.db");
        auto remade = [&](const QString& sql) {
            QVERIFY(test::writeFile(made, body));
            {
                auto c = db::Connection::open(made, db::OpenMode::ReadWrite);
                c->exec(sql);
            }
            body = test::readAll(made);
        };
        if (kind == QLatin1String("junk")) {
            body = QByteArray(4096, 'j');
        } else if (kind == QLatin1String("cut")) {
            body.truncate(body.size() / 2);
        } else if (kind == QLatin1String("notable")) {
            remade(QStringLiteral("DROP TABLE C_MUSTERI"));
        } else if (kind == QLatin1String("nocolumn")) {
            remade(QStringLiteral("ALTER TABLE C_MUSTERI DROP COLUMN E25"));
        } else if (kind == QLatin1String("trigger")) {
            remade(QStringLiteral("CREATE TRIGGER FEDTETIK AFTER UPDATE ON C_MUSTERI BEGIN SELECT 1; END"));
        } else if (kind == QLatin1String("view")) {
            remade(QStringLiteral("CREATE VIEW FEDGORUNUM AS SELECT Adi FROM C_MUSTERI"));
        }
        s.serve(body);

        s.records.pageArrived(title(QString::number(body.size())));

        using namespace web::texts;
        QCOMPARE(s.pf.prompts().shown().size(), 3);
        QCOMPARE(s.pf.prompts().texts().mid(0, 2), (QStringList{kRecordsAnnounce, kRecordsReceived}));
        const QString box = s.pf.prompts().lastText();
        QCOMPARE(s.pf.prompts().lastKind(), MessageKind::Warning);
        const QString head = kRecordsRefused.arg(QStringLiteral("C:\\CO\\TRN_PROG\\PLTF.MDB"), QString());
        QVERIFY2(box.startsWith(head), qPrintable(box));
        QVERIFY2(box.size() > head.size(), qPrintable(box));
        QVERIFY2(box.contains(reason, Qt::CaseInsensitive), qPrintable(box));
        // Named as the program's folder knows it, never by the host's path,
        // and in the program's words, not the engine's.
        QVERIFY2(!box.contains(s.pf.drive(u'C')), qPrintable(box));
        QVERIFY2(!box.contains(QLatin1String("database"), Qt::CaseInsensitive), qPrintable(box));
        QVERIFY(!QFile::exists(s.recordsFile()));
        QCOMPARE(personsDump(s.pf.club(), 0), before);
        QCOMPARE(s.linkValue(QStringLiteral("E4")), QStringLiteral("ESKI"));
        QVERIFY(s.ex.federationClubKey.isEmpty());
        QCOMPARE(s.resultsRequests, 0);
        QVERIFY(!s.surface.animating);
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

    // The closing message names the rows refused for a number another person
    // holds, and those added beside a person of their name: a few of each, in
    // Turkish order, and how many more.
    void theNoteNamesThePersons()
    {
        Start s;
        const QStringList surnames = {"ZENGİN", "ÜNAL", "ŞEN",  "ÇELİK", "İNCE", "IŞIK",
                                      "ÖZER",   "CAN",  "UZUN", "SARI",  "OKUR", "DEMİR"};
        QList<QVariantMap> rows;
        for (int i = 0; i < surnames.size(); ++i) {
            const QString number = QStringLiteral("2%1").arg(i, 10, 10, QChar(u'0'));
            test::addPerson(s.pf.club(), {{QStringLiteral("Adi"), QStringLiteral("ÜYE")},
                                          {QStringLiteral("Soyadi"), QString::number(i)},
                                          {QStringLiteral("E42"), number}});
            QVariantMap r = test::fedRow(QStringLiteral("ALİ"), surnames[i], 2, QStringLiteral("S%1").arg(i));
            r.insert(QStringLiteral("E42"), number);
            rows.append(r);
        }
        test::addPerson(s.pf.club(), {{QStringLiteral("Adi"), QStringLiteral("MEHMET")},
                                      {QStringLiteral("Soyadi"), QStringLiteral("DEMİR")},
                                      {QStringLiteral("E42"), QStringLiteral("30000000001")}});
        QVariantMap other = test::fedRow(QStringLiteral("MEHMET"), QStringLiteral("DEMİR"), 2, QStringLiteral("S99"));
        other.insert(QStringLiteral("E42"), QStringLiteral("30000000002"));
        rows.append(other);
        const QByteArray file = test::recordsFileBytes(s.pf.drive(u'D'), rows);
        s.serve(file);
        s.records.pageArrived(title(QString::number(file.size())));

        using namespace web::texts;
        QString expected = kMergeDone + u'\r' + kMergeRefusedNumbers;
        const QStringList ordered = {"CAN", "ÇELİK", "DEMİR", "IŞIK", "İNCE", "OKUR", "ÖZER", "SARI", "ŞEN", "UZUN"};
        for (const QString& surname : ordered) {
            const int i = int(surnames.indexOf(surname));
            expected += u'\r' + kMergeRefusedLine.arg(QStringLiteral("ALİ ") + surname,
                                                      QStringLiteral("2%1").arg(i, 10, 10, QChar(u'0')),
                                                      QStringLiteral("ÜYE %1").arg(i));
        }
        expected += u'\r' + kMergeMore.arg(2);
        expected += u'\r' + kMergeAddedBeside + u'\r' +
                    kMergeAddedLine.arg(QStringLiteral("MEHMET DEMİR"), QStringLiteral("30000000002"));
        QCOMPARE(s.pf.prompts().texts(), (QStringList{kRecordsAnnounce, kRecordsReceived, expected}));
        QCOMPARE(s.pf.prompts().lastKind(), MessageKind::Plain);
        QCOMPARE(s.persons(), qint64(surnames.size() + 2));
        QCOMPARE(s.pf.club().count(QStringLiteral("select count(*) from C_MUSTERI where Adi = 'ALİ'")), qint64(0));
        QCOMPARE(s.resultsRequests, 1);
    }

    void sizeAsAWholeNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<qint64>("value");
        QTest::newRow("zero") << "0" << true << qint64(0);
        QTest::newRow("leading zeros") << "0040960" << true << qint64(40960);
        QTest::newRow("18 digits") << "999999999999999999" << true << qint64(999999999999999999);
        QTest::newRow("19 digits") << "1000000000000000000" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("a plus sign") << "+5" << false << qint64(0);
        QTest::newRow("a blank after") << "5 " << false << qint64(0);
        QTest::newRow("a decimal point") << "5.0" << false << qint64(0);
        QTest::newRow("digits of another script") << QStringLiteral("٥") << false << qint64(0);
    }
    void sizeAsAWholeNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, whole);
        const std::optional<qint64> n = web::wholeNumber(text);
        QCOMPARE(n.has_value(), whole);
        if (n)
            QTEST(*n, "value");
    }

    // A name the federation file holds twice, against one person of the club.
    void aNameTwiceInTheFile_data()
    {
        QTest::addColumn<QString>("first");  // identity numbers of the two federation rows
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("sicil");  // the club's person's registry number after the merge
        QTest::addColumn<qint64>("persons");
        QTest::addColumn<QString>("closing");
        // The row of the other number is a second person of the name, and the note names it.
        QTest::newRow("told apart") << "10000000278"
                                    << "10000000146"
                                    << "S2" << qint64(2)
                                    << web::texts::kMergeDone + u'\r' + web::texts::kMergeAddedBeside + u'\r' +
                                           web::texts::kMergeAddedLine.arg(QStringLiteral("ALİ VELİ"),
                                                                           QStringLiteral("10000000278"));
        QTest::newRow("not told apart") << ""
                                        << ""
                                        << "ELDEN" << qint64(1) << web::texts::kMergeDoneSameName;
    }
    void aNameTwiceInTheFile()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, sicil);
        QFETCH(qint64, persons);
        QFETCH(QString, closing);
        Start s;
        test::addPerson(s.pf.club(), {{QStringLiteral("Adi"), QStringLiteral("ALİ")},
                                      {QStringLiteral("Soyadi"), QStringLiteral("VELİ")},
                                      {QStringLiteral("E42"), QStringLiteral("10000000146")},
                                      {QStringLiteral("Vergi_Numarasi"), QStringLiteral("ELDEN")}});
        QVariantMap one = test::fedRow("ALİ", "VELİ", 2, "S1", "1. DAN");
        one.insert(QStringLiteral("E42"), first);
        QVariantMap two = test::fedRow("ALİ", "VELİ", 2, "S2", "2. DAN");
        two.insert(QStringLiteral("E42"), second);
        const QByteArray file = test::recordsFileBytes(s.pf.drive(u'D'), {one, two});
        s.serve(file);
        s.records.pageArrived(title(QString::number(file.size())));
        QCOMPARE(s.pf.prompts().texts(),
                 (QStringList{web::texts::kRecordsAnnounce, web::texts::kRecordsReceived, closing}));
        QCOMPARE(s.persons(), persons);
        QCOMPARE(s.pf.club()
                     .scalar(QStringLiteral("select Vergi_Numarasi from C_MUSTERI where E42 = '10000000146'"))
                     .toString(),
                 sicil);
        QCOMPARE(s.resultsRequests, 1);
    }

    // A merge the club database cannot take: said in an error box, nothing of it kept, the next start tries again.
    void aMergeTheClubCannotTake()
    {
        Start s;
        s.pf.club().exec(QStringLiteral("DELETE FROM C_UYELIKSURESI WHERE Durum_Key = 1"));
        test::addPerson(s.pf.club(), {{QStringLiteral("Adi"), QStringLiteral("ALİ")},
                                      {QStringLiteral("Soyadi"), QStringLiteral("VELİ")}});
        const QByteArray file = test::recordsFileBytes(
            s.pf.drive(u'D'), {test::fedRow("ALİ", "VELİ", 2, "S1"), test::fedRow("YENİ", "KİŞİ", 2, "S2")});
        s.serve(file);
        s.records.pageArrived(title(QString::number(file.size())));
        using namespace web::texts;
        QCOMPARE(s.pf.prompts().texts(),
                 (QStringList{kRecordsAnnounce, kRecordsReceived, kMergeFailed.arg(kNoFederationLink)}));
        QCOMPARE(s.pf.prompts().lastKind(), MessageKind::Error);
        QCOMPARE(s.persons(), qint64(1));
        QCOMPARE(s.pf.club().scalar(QStringLiteral("select Vergi_Numarasi from C_MUSTERI")).toString(), QString());
        QVERIFY(s.ex.federationClubKey.isEmpty());
        QCOMPARE(s.resultsRequests, 0);
        QCOMPARE(s.surface.look.caption, QStringLiteral("Giriş"));
        QVERIFY(!s.surface.animating);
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
        // The same person once more, later in the office's registry.
        QVariantMap aliAgain = test::fedRow(QStringLiteral("ALİ"), QStringLiteral("VELİ"), 2, QStringLiteral("S9"),
                                            QStringLiteral("2. KYU"));
        aliAgain.insert(QStringLiteral("E42"), QStringLiteral("12345678950"));
        const QByteArray file = test::recordsFileBytes(
            pf.drive(u'D'),
            {ahmet, test::fedRow(QStringLiteral("AYŞE"), QStringLiteral("KAYA"), 5, QStringLiteral("S2")),
             test::fedRow(QStringLiteral("MEHMET"), QStringLiteral("DEMİR"), 2, QStringLiteral("S3")),
             test::fedRow(QStringLiteral("ZEYNEP"), QStringLiteral("AK"), 1, QStringLiteral("S4")),
             test::fedRow(QStringLiteral("CAN"), QStringLiteral("ER"), QVariant(), QStringLiteral("S5")), ali, aliAgain,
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
        // The second ALİ VELİ row (the same identity number) found the person
        // the first one added, and its empty M1 is no date.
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
        // A file without Client_Key still gives the person the club's own.
        QCOMPARE(db::integer(*n, QStringLiteral("Client_Key")),
                 db::integer(*db::clubIdentity(c, QStringLiteral("Durum_Key")), QStringLiteral("Durum_Key")));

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

    // Persons written "ADI SOYADI/identity number/registry number", a
    // federation row's with "/Terfi" after where it is not 2: "~" for an
    // identity number is none at all (null), "" an empty one. A federation
    // row's belt and User and a club person's are made from its registry
    // number, so each of the copied columns shows whose data a person holds.
    void repeatedNames_data()
    {
        QTest::addColumn<QStringList>("club");
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QStringList>("clubAfter");  // the registry numbers of the club's persons, in key order
        QTest::addColumn<QStringList>("added");      // the new persons, in key order
        QTest::addColumn<int>("updated");
        QTest::addColumn<int>("skipped");
        const QString a = QStringLiteral("10000000146"), b = QStringLiteral("10000000278"),
                      x = QStringLiteral("10000000392");
        auto p = [](const QString& name, const QString& tc, const QString& sicil) {
            return name + u'/' + tc + u'/' + sicil;
        };
        const QString ay = QStringLiteral("AHMET YILMAZ");

        // A name once at the club and twice in the file.
        QTest::newRow("twice in the file, numbers tell them apart, the club's one first")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, a, "F1"), p(ay, b, "F2")} << QStringList{"F1"}
            << QStringList{p(ay, b, "F2")} << 1 << 0;
        QTest::newRow("twice in the file, numbers tell them apart, the club's one last")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, b, "F2"), p(ay, a, "F1")} << QStringList{"F1"}
            << QStringList{p(ay, b, "F2")} << 1 << 0;
        QTest::newRow("twice in the file, no numbers anywhere")
            << QStringList{p(ay, "", "C1")} << QStringList{p(ay, "", "F1"), p(ay, "", "F2")} << QStringList{"C1"}
            << QStringList{} << 0 << 2;
        QTest::newRow("twice in the file, no numbers anywhere, none at all")
            << QStringList{p(ay, "~", "C1")} << QStringList{p(ay, "~", "F1"), p(ay, "~", "F2")} << QStringList{"C1"}
            << QStringList{} << 0 << 2;
        QTest::newRow("twice in the file with numbers, the club's person without")
            << QStringList{p(ay, "", "C1")} << QStringList{p(ay, a, "F1"), p(ay, b, "F2")} << QStringList{"C1"}
            << QStringList{} << 0 << 2;
        QTest::newRow("twice in the file with numbers, the club's person with blanks for one")
            << QStringList{p(ay, "   ", "C1")} << QStringList{p(ay, a, "F1"), p(ay, b, "F2")} << QStringList{"C1"}
            << QStringList{} << 0 << 2;
        QTest::newRow("twice in the file without numbers, the club's person with one")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, "", "F1"), p(ay, "~", "F2")} << QStringList{"C1"}
            << QStringList{} << 0 << 2;
        QTest::newRow("twice in the file, the club's number on one, the other blank")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, a, "F1"), p(ay, "", "F2")} << QStringList{"F1"}
            << QStringList{} << 1 << 1;
        QTest::newRow("twice in the file, the other blank first")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, "~", "F2"), p(ay, a, "F1")} << QStringList{"F1"}
            << QStringList{} << 1 << 1;
        QTest::newRow("twice in the file, neither the club's number")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, b, "F2"), p(ay, x, "F3")} << QStringList{"C1"}
            << QStringList{p(ay, b, "F2"), p(ay, x, "F3")} << 0 << 0;
        QTest::newRow("twice in the file, numbers with blanks around")
            << QStringList{p(ay, u' ' + a, "C1")} << QStringList{p(ay, b + u' ', "F2"), p(ay, a + "  ", "F1")}
            << QStringList{"F1"} << QStringList{p(ay, b + u' ', "F2")} << 1 << 0;
        // The same person twice in the office's registry: the later row wins, as one merge after the other would.
        QTest::newRow("the club's person twice in the file")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, a, "F1"), p(ay, a, "F2")} << QStringList{"F2"}
            << QStringList{} << 2 << 0;

        // Only the rows to be merged count: a row of Terfi 1 is none, one of 2 is.
        QTest::newRow("a second row of the name not to be merged")
            << QStringList{p(ay, "", "C1")} << QStringList{p(ay, "", "F0/1"), p(ay, "", "F1")} << QStringList{"F1"}
            << QStringList{} << 1 << 0;
        QTest::newRow("a second row of the name to be merged")
            << QStringList{p(ay, "", "C1")} << QStringList{p(ay, "", "F0/2"), p(ay, "", "F1")} << QStringList{"C1"}
            << QStringList{} << 0 << 2;

        // A name twice at the club.
        QTest::newRow("twice at the club with the same number")
            << QStringList{p(ay, a, "C1"), p(ay, a, "C2")} << QStringList{p(ay, a, "F1")} << QStringList{"C1", "C2"}
            << QStringList{} << 0 << 1;
        QTest::newRow("twice at the club, numbers tell them apart")
            << QStringList{p(ay, a, "C1"), p(ay, b, "C2")} << QStringList{p(ay, b, "F2")} << QStringList{"C1", "F2"}
            << QStringList{} << 1 << 0;
        QTest::newRow("twice at the club, the file's number on the one with a number")
            << QStringList{p(ay, a, "C1"), p(ay, "", "C2")} << QStringList{p(ay, a, "F1")} << QStringList{"F1", "C2"}
            << QStringList{} << 1 << 0;
        QTest::newRow("twice at the club, a new number could be the one without")
            << QStringList{p(ay, a, "C1"), p(ay, "~", "C2")} << QStringList{p(ay, b, "F2")} << QStringList{"C1", "C2"}
            << QStringList{} << 0 << 1;
        QTest::newRow("twice at the club, a new number neither has")
            << QStringList{p(ay, a, "C1"), p(ay, b, "C2")} << QStringList{p(ay, x, "F3")} << QStringList{"C1", "C2"}
            << QStringList{p(ay, x, "F3")} << 0 << 0;
        QTest::newRow("twice at the club, the file's row without a number")
            << QStringList{p(ay, a, "C1"), p(ay, b, "C2")} << QStringList{p(ay, "", "F1")} << QStringList{"C1", "C2"}
            << QStringList{} << 0 << 1;
        QTest::newRow("twice at the club without numbers")
            << QStringList{p(ay, "", "C1"), p(ay, "~", "C2")} << QStringList{p(ay, a, "F1")} << QStringList{"C1", "C2"}
            << QStringList{} << 0 << 1;

        // A name once on each side: the name decides unless the numbers say two persons.
        QTest::newRow("once each, the same number") << QStringList{p(ay, a, "C1")} << QStringList{p(ay, a, "F1")}
                                                    << QStringList{"F1"} << QStringList{} << 1 << 0;
        QTest::newRow("once each, the club without a number")
            << QStringList{p(ay, "~", "C1")} << QStringList{p(ay, a, "F1")} << QStringList{"F1"} << QStringList{} << 1
            << 0;
        QTest::newRow("once each, the file without a number")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, "", "F1")} << QStringList{"F1"} << QStringList{} << 1
            << 0;
        QTest::newRow("once each, numbers of two persons")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, b, "F2")} << QStringList{"C1"}
            << QStringList{p(ay, b, "F2")} << 0 << 0;
        // The two names must both agree: one changed at a time.
        QTest::newRow("only the first name agrees")
            << QStringList{p(ay, "", "C1")} << QStringList{p("AHMET KAYA", "", "F1")} << QStringList{"C1"}
            << QStringList{p("AHMET KAYA", "", "F1")} << 0 << 0;
        QTest::newRow("only the surname agrees")
            << QStringList{p(ay, "", "C1")} << QStringList{p("MEHMET YILMAZ", "", "F1")} << QStringList{"C1"}
            << QStringList{p("MEHMET YILMAZ", "", "F1")} << 0 << 0;

        // A name the club does not have, repeated in the file.
        QTest::newRow("new, twice in the file with two numbers")
            << QStringList{} << QStringList{p(ay, a, "F1"), p(ay, b, "F2")} << QStringList{}
            << QStringList{p(ay, a, "F1"), p(ay, b, "F2")} << 0 << 0;
        QTest::newRow("new, the same person twice in the file")
            << QStringList{} << QStringList{p(ay, a, "F1"), p(ay, a, "F2")} << QStringList{}
            << QStringList{p(ay, a, "F2")} << 1 << 0;
        QTest::newRow("new, twice in the file without numbers")
            << QStringList{} << QStringList{p(ay, "", "F1"), p(ay, "~", "F2")} << QStringList{}
            << QStringList{p(ay, "", "F1")} << 0 << 1;
        QTest::newRow("new, twice in the file, the first without a number")
            << QStringList{} << QStringList{p(ay, "", "F1"), p(ay, a, "F2")} << QStringList{}
            << QStringList{p(ay, "", "F1")} << 0 << 1;
        QTest::newRow("new, twice in the file, the second without a number")
            << QStringList{} << QStringList{p(ay, a, "F1"), p(ay, "~", "F2")} << QStringList{}
            << QStringList{p(ay, a, "F1")} << 0 << 1;
    }
    void repeatedNames()
    {
        QFETCH(QStringList, club);
        QFETCH(QStringList, file);
        QFETCH(QStringList, clubAfter);
        QFETCH(QStringList, added);
        QFETCH(int, updated);
        QFETCH(int, skipped);

        struct WrittenPerson {
            QString adi, soyadi;
            QVariant tc;
            QString sicil;
            int terfi;
        };
        auto parse = [](const QString& s) {
            const QStringList parts = s.split(u'/');
            const QString name = parts.value(0);
            const qsizetype blank = name.indexOf(u' ');
            // An empty text, not a null one: the driver stores a null string as null.
            const QString tc = parts.value(1);
            return WrittenPerson{
                name.left(blank), name.mid(blank + 1),
                tc == QLatin1String("~") ? QVariant() : QVariant(tc.isEmpty() ? QStringLiteral("") : tc),
                parts.value(2), parts.size() > 3 ? parts.value(3).toInt() : 2};
        };
        auto belt = [](const QString& sicil) { return QStringLiteral("KUŞAK ") + sicil; };
        auto user = [](const QString& sicil) { return QStringLiteral("KAYDEDEN ") + sicil; };

        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        QList<qint64> clubKeys;
        for (const QString& s : club) {
            const WrittenPerson p = parse(s);
            clubKeys.append(test::addPerson(c, {{QStringLiteral("Adi"), p.adi},
                                                {QStringLiteral("Soyadi"), p.soyadi},
                                                {QStringLiteral("E42"), p.tc},
                                                {QStringLiteral("Vergi_Numarasi"), p.sicil},
                                                {QStringLiteral("E25"), belt(p.sicil)},
                                                {QStringLiteral("E75"), belt(p.sicil)},
                                                {QStringLiteral("User"), user(p.sicil)}}));
        }
        QList<QVariantMap> rows;
        for (const QString& s : file) {
            const WrittenPerson p = parse(s);
            QVariantMap r = test::fedRow(p.adi, p.soyadi, p.terfi, p.sicil, belt(p.sicil));
            r.insert(QStringLiteral("E42"), p.tc);
            r.insert(QStringLiteral("User"), user(p.sicil));
            rows.append(r);
        }
        const QString records = pf.programFile(QStringLiteral("PLTF.MDB"));
        QVERIFY(test::writeFile(records, test::recordsFileBytes(pf.drive(u'D'), rows)));

        const web::MergeOutcome m = web::mergeRecords(pf.programFile(QStringLiteral("PLT.MDB")), records, kStamp, kKey);
        QCOMPARE(m.status, web::MergeOutcome::Merged);

        QStringList sicils, belts, olderBelts, users;
        for (const qint64 key : clubKeys) {
            const auto r = c.first(QStringLiteral("select * from C_MUSTERI where Musteri_Key = ?"), {key});
            QVERIFY(r);
            sicils.append(db::text(*r, QStringLiteral("Vergi_Numarasi")));
            belts.append(db::text(*r, QStringLiteral("E25")));
            olderBelts.append(db::text(*r, QStringLiteral("E75")));
            users.append(db::text(*r, QStringLiteral("User")));
        }
        QStringList expectedBelts, expectedUsers;
        for (const QString& s : clubAfter) {
            expectedBelts.append(belt(s));
            expectedUsers.append(user(s));
        }
        QCOMPARE(sicils, clubAfter);
        QCOMPARE(belts, expectedBelts);
        QCOMPARE(olderBelts, expectedBelts);
        QCOMPARE(users, expectedUsers);

        QStringList got, gotBelts, expectedAddedBelts;
        const qint64 last = clubKeys.isEmpty() ? 0 : clubKeys.last();
        for (const QSqlRecord& r :
             c.rows(QStringLiteral("select *, typeof(E42) as tcType from C_MUSTERI where Musteri_Key > ? "
                                   "order by Musteri_Key"),
                    {last})) {
            const QString tc = db::text(r, QStringLiteral("tcType")) == QLatin1String("null")
                                   ? QStringLiteral("~")
                                   : db::text(r, QStringLiteral("E42"));
            got.append(db::text(r, QStringLiteral("Adi")) + u' ' + db::text(r, QStringLiteral("Soyadi")) + u'/' + tc +
                       u'/' + db::text(r, QStringLiteral("Vergi_Numarasi")));
            gotBelts.append(db::text(r, QStringLiteral("E25")));
            expectedAddedBelts.append(belt(db::text(r, QStringLiteral("Vergi_Numarasi"))));
        }
        QCOMPARE(got, added);
        QCOMPARE(gotBelts, expectedAddedBelts);
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), qint64(club.size() + added.size()));
        QCOMPARE(m.updated, updated);
        QCOMPARE(m.added, int(added.size()));
        QCOMPARE(m.skipped, skipped);
        QCOMPARE(m.sameName, skipped > 0);
    }

    // Two persons never share an identity number: a row to be added whose
    // number is another person's (of the club, or added by this merge) is
    // refused and named with the holder; a row added beside a person of its
    // name (the numbers say two persons) is named too. Persons are written
    // "ADI SOYADI/identity number/registry number"; refused rows
    // "ADI SOYADI/number/holder", rows added beside "ADI SOYADI/number".
    void identityNumbers_data()
    {
        QTest::addColumn<QStringList>("club");
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QStringList>("beside");
        const QString a = QStringLiteral("10000000146"), b = QStringLiteral("10000000278"),
                      x = QStringLiteral("10000000392");
        auto p = [](const QString& name, const QString& tc, const QString& sicil) {
            return name + u'/' + tc + u'/' + sicil;
        };
        const QString ay = QStringLiteral("AHMET YILMAZ"), ak = QStringLiteral("AYŞE KAYA"),
                      fd = QStringLiteral("FATMA DEMİR"), zc = QStringLiteral("ZEHRA ÇELİK");

        QTest::newRow("another person of the club holds the number")
            << QStringList{p(ak, a, "C1")} << QStringList{p(fd, a, "F1")} << QStringList{}
            << QStringList{fd + u'/' + a + u'/' + ak} << QStringList{};
        QTest::newRow("the club's number with blanks around")
            << QStringList{p(ak, u' ' + a + u' ', "C1")} << QStringList{p(fd, a, "F1")} << QStringList{}
            << QStringList{fd + u'/' + a + u'/' + ak} << QStringList{};
        QTest::newRow("the file's number with blanks around")
            << QStringList{p(ak, a, "C1")} << QStringList{p(fd, a + QStringLiteral("  "), "F1")} << QStringList{}
            << QStringList{fd + u'/' + a + u'/' + ak} << QStringList{};
        QTest::newRow("a number on the file's side only")
            << QStringList{p(ak, "", "C1")} << QStringList{p(fd, a, "F1")} << QStringList{p(fd, a, "F1")}
            << QStringList{} << QStringList{};
        QTest::newRow("a number on the club's side only")
            << QStringList{p(ak, a, "C1")} << QStringList{p(fd, "", "F1")} << QStringList{p(fd, "", "F1")}
            << QStringList{} << QStringList{};
        QTest::newRow("two new rows of one number, the holder added by the merge")
            << QStringList{} << QStringList{p(fd, a, "F1"), p(zc, a, "F2")} << QStringList{p(fd, a, "F1")}
            << QStringList{zc + u'/' + a + u'/' + fd} << QStringList{};
        QTest::newRow("once each with two numbers: added beside")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, b, "F2")} << QStringList{p(ay, b, "F2")}
            << QStringList{} << QStringList{ay + u'/' + b};
        QTest::newRow("once each with two numbers, the file's another person's")
            << QStringList{p(ay, a, "C1"), p(ak, b, "C2")} << QStringList{p(ay, b, "F2")} << QStringList{}
            << QStringList{ay + u'/' + b + u'/' + ak} << QStringList{};
        QTest::newRow("twice in the file beside the club's one")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, b, "F2"), p(ay, x, "F3")}
            << QStringList{p(ay, b, "F2"), p(ay, x, "F3")} << QStringList{}
            << QStringList{ay + u'/' + b, ay + u'/' + x};
        QTest::newRow("a new name twice in the file: no one beside")
            << QStringList{} << QStringList{p(ay, a, "F1"), p(ay, b, "F2")}
            << QStringList{p(ay, a, "F1"), p(ay, b, "F2")} << QStringList{} << QStringList{};
        QTest::newRow("the same number and name: found, nothing noted")
            << QStringList{p(ay, a, "C1")} << QStringList{p(ay, a, "F1")} << QStringList{} << QStringList{}
            << QStringList{};
    }
    void identityNumbers()
    {
        QFETCH(QStringList, club);
        QFETCH(QStringList, file);
        QFETCH(QStringList, added);
        QFETCH(QStringList, refused);
        QFETCH(QStringList, beside);
        auto split = [](const QString& s) {
            QStringList parts = s.split(u'/');
            const qsizetype blank = parts[0].indexOf(u' ');
            parts.insert(1, parts[0].mid(blank + 1));
            parts[0] = parts[0].left(blank);
            return parts;  // adi, soyadi, tc, sicil
        };
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        QList<qint64> clubKeys;
        for (const QString& s : club) {
            const QStringList q = split(s);
            clubKeys.append(test::addPerson(c, {{QStringLiteral("Adi"), q[0]},
                                                {QStringLiteral("Soyadi"), q[1]},
                                                {QStringLiteral("E42"), q[2]},
                                                {QStringLiteral("Vergi_Numarasi"), q[3]}}));
        }
        const QString before = personsDump(c, 0);
        QList<QVariantMap> rows;
        for (const QString& s : file) {
            const QStringList q = split(s);
            QVariantMap r = test::fedRow(q[0], q[1], 2, q[3], QStringLiteral("KUŞAK ") + q[3]);
            r.insert(QStringLiteral("E42"), q[2]);
            rows.append(r);
        }
        const QString records = pf.programFile(QStringLiteral("PLTF.MDB"));
        QVERIFY(test::writeFile(records, test::recordsFileBytes(pf.drive(u'D'), rows)));
        const qint64 counter =
            qMax(db::counterValue(c, db::Counter::Person), clubKeys.isEmpty() ? qint64(0) : clubKeys.last());

        const web::MergeOutcome m = web::mergeRecords(pf.programFile(QStringLiteral("PLT.MDB")), records, kStamp, kKey);
        QCOMPARE(m.status, web::MergeOutcome::Merged);

        QStringList got;
        for (const QSqlRecord& r :
             c.rows(QStringLiteral("select * from C_MUSTERI where Musteri_Key > ? order by Musteri_Key"), {counter}))
            got.append(db::text(r, QStringLiteral("Adi")) + u' ' + db::text(r, QStringLiteral("Soyadi")) + u'/' +
                       db::text(r, QStringLiteral("E42")) + u'/' + db::text(r, QStringLiteral("Vergi_Numarasi")));
        QCOMPARE(got, added);
        QCOMPARE(m.added, int(added.size()));
        // A refused row takes no key: the counter ends at the last person added.
        QCOMPARE(db::counterValue(c, db::Counter::Person), counter + added.size());
        QStringList gotRefused, gotBeside;
        for (const web::MergeOutcome::Noted& n : m.refusedNumbers)
            gotRefused.append(n.name + u'/' + n.number + u'/' + n.holder);
        for (const web::MergeOutcome::Noted& n : m.addedBeside)
            gotBeside.append(n.name + u'/' + n.number);
        QCOMPARE(gotRefused, refused);
        QCOMPARE(gotBeside, beside);
        QVERIFY(!m.sameName);
        // Where nothing was found, the club's own persons are as they were.
        if (m.updated == 0 && counter > 0)
            QCOMPARE(personsDump(c, counter), before);
        // No number is held twice.
        QCOMPARE(c.count(QStringLiteral("select count(*) from (select trim(E42) from C_MUSTERI where trim(E42) <> '' "
                                        "group by trim(E42) having count(*) > 1)")),
                 qint64(0));
    }

    void aFileWithEmptyIdentityNumbers()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        const qint64 key = test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("AHMET")},
                                               {QStringLiteral("Soyadi"), QStringLiteral("YILMAZ")},
                                               {QStringLiteral("E42"), QStringLiteral("10000000146")},
                                               {QStringLiteral("Vergi_Numarasi"), QStringLiteral("C1")}});
        // The file's identity numbers are all empty: nothing tells the two AHMET YILMAZ apart.
        const QString records = pf.programFile(QStringLiteral("PLTF.MDB"));
        QVERIFY(test::writeFile(
            records, test::recordsFileBytes(pf.drive(u'D'), {test::fedRow("AHMET", "YILMAZ", 2, "F1", "1. DAN"),
                                                             test::fedRow("AHMET", "YILMAZ", 2, "F2", "2. DAN"),
                                                             test::fedRow("AYŞE", "KAYA", 2, "F3", "3. DAN")})));
        const web::MergeOutcome m = web::mergeRecords(pf.programFile(QStringLiteral("PLT.MDB")), records, kStamp, kKey);
        QCOMPARE(m.status, web::MergeOutcome::Merged);
        QCOMPARE(m.skipped, 2);
        QVERIFY(m.sameName);
        QCOMPARE(m.added, 1);
        QCOMPARE(
            c.scalar(QStringLiteral("select Vergi_Numarasi from C_MUSTERI where Musteri_Key = ?"), {key}).toString(),
            QStringLiteral("C1"));
        QCOMPARE(c.scalar(QStringLiteral("select Vergi_Numarasi from C_MUSTERI where Adi = 'AYŞE'")).toString(),
                 QStringLiteral("F3"));
    }

    // The federation's Client_Key is the office's key of the club; in the
    // club's database the club is its identity record.
    void newPersonsTakeTheClubsOwnKey_data()
    {
        QTest::addColumn<QList<qint64>>("clubs");  // Durum_Key of the clubs, in the order they were stored
        QTest::addColumn<qint64>("clientKey");
        QTest::newRow("the club identity record") << QList<qint64>{5} << qint64(5);
        QTest::newRow("the lowest key above the link row") << QList<qint64>{7, 3} << qint64(3);
        QTest::newRow("the office's key among the clubs") << QList<qint64>{57, 4} << qint64(4);
        QTest::newRow("no club identity record: as a new person") << QList<qint64>{} << qint64(1);
    }
    void newPersonsTakeTheClubsOwnKey()
    {
        QFETCH(QList<qint64>, clubs);
        QFETCH(qint64, clientKey);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase(true, false);
        for (const qint64 k : clubs)
            c.exec(QStringLiteral("INSERT INTO C_UYELIKSURESI (Durum_Key, Durum, E1) VALUES (?, ?, 'ANKARA')"),
                   {k, QStringLiteral("KULÜP %1").arg(k)});
        const qint64 kept = test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("VAR")},
                                                {QStringLiteral("Soyadi"), QStringLiteral("OLAN")},
                                                {QStringLiteral("Client_Key"), 9}});
        QList<QVariantMap> rows;
        for (const QString& adi : {QStringLiteral("VAR"), QStringLiteral("YENİ"), QStringLiteral("DAHA")}) {
            QVariantMap r =
                test::fedRow(adi, adi == QLatin1String("VAR") ? QStringLiteral("OLAN") : QStringLiteral("KİŞİ"), 2,
                             QStringLiteral("S-") + adi);
            r.insert(QStringLiteral("Client_Key"), 57);
            r.insert(QStringLiteral("E16"), QStringLiteral("FEDERASYONDAKİ KULÜP"));
            rows.append(r);
        }
        const QString records = pf.programFile(QStringLiteral("PLTF.MDB"));
        QVERIFY(test::writeFile(records, test::recordsFileBytes(pf.drive(u'D'), rows)));
        const web::MergeOutcome m = web::mergeRecords(pf.programFile(QStringLiteral("PLT.MDB")), records, kStamp, kKey);
        QCOMPARE(m.status, web::MergeOutcome::Merged);
        QCOMPARE(m.added, 2);
        const db::Rows added = c.rows(
            QStringLiteral("select Adi, Client_Key, E16 from C_MUSTERI where Musteri_Key > ? order by Musteri_Key"),
            {kept});
        QCOMPARE(added.size(), 2);
        for (const QSqlRecord& r : added) {
            QCOMPARE(db::integer(r, QStringLiteral("Client_Key")), clientKey);
            QCOMPARE(db::text(r, QStringLiteral("E16")), QStringLiteral("FEDERASYONDAKİ KULÜP"));
        }
        QCOMPARE(db::text(added[0], QStringLiteral("Adi")), QStringLiteral("YENİ"));
        QCOMPARE(db::text(added[1], QStringLiteral("Adi")), QStringLiteral("DAHA"));
        // A person found keeps its club.
        QCOMPARE(
            c.scalar(QStringLiteral("select Client_Key from C_MUSTERI where Musteri_Key = ?"), {kept}).toLongLong(),
            qint64(9));
    }

    // New persons are numbered in the order the file gives its rows: the order of their keys there (the
    // table's row order), neither the order they were stored in nor that of their names.
    void newPersonsInTheFilesOrder()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        QList<QVariantMap> rows;
        const QList<std::pair<qint64, QString>> inFile = {
            {950, QStringLiteral("AYŞE")}, {920, QStringLiteral("ZEYNEP")}, {940, QStringLiteral("CAN")}};
        for (const auto& [key, adi] : inFile) {
            QVariantMap r = test::fedRow(adi, QStringLiteral("AK"), 2, QStringLiteral("S%1").arg(key));
            r.insert(QStringLiteral("Musteri_Key"), key);
            rows.append(r);
        }
        const QString records = pf.programFile(QStringLiteral("PLTF.MDB"));
        QVERIFY(test::writeFile(records, test::recordsFileBytes(pf.drive(u'D'), rows)));
        QCOMPARE(web::mergeRecords(pf.programFile(QStringLiteral("PLT.MDB")), records, kStamp, kKey).status,
                 web::MergeOutcome::Merged);
        QStringList got;
        for (const QSqlRecord& r :
             c.rows(QStringLiteral("select Musteri_Key, Adi, Vergi_Numarasi from C_MUSTERI order by Musteri_Key")))
            got.append(QStringLiteral("%1 %2 %3")
                           .arg(db::integer(r, QStringLiteral("Musteri_Key")))
                           .arg(db::text(r, QStringLiteral("Adi")), db::text(r, QStringLiteral("Vergi_Numarasi"))));
        QCOMPARE(got, (QStringList{"1 ZEYNEP S920", "2 CAN S940", "3 AYŞE S950"}));
    }

    // The stamp and the club key go to the federation link row, whatever it held; a club database without
    // that row cannot remember the merge and takes none of it.
    void theFederationLinkRow_data()
    {
        QTest::addColumn<QString>("before");  // the statement that shapes the link row
        QTest::addColumn<bool>("merged");
        QTest::newRow("empty values") << "UPDATE C_UYELIKSURESI SET E3 = '', E4 = '' WHERE Durum_Key = 1" << true;
        QTest::newRow("no values") << "UPDATE C_UYELIKSURESI SET E3 = NULL, E4 = NULL WHERE Durum_Key = 1" << true;
        QTest::newRow("older values") << "UPDATE C_UYELIKSURESI SET E3 = '0001', E4 = 'ESKI' WHERE Durum_Key = 1"
                                      << true;
        QTest::newRow("no link row") << "DELETE FROM C_UYELIKSURESI WHERE Durum_Key = 1" << false;
    }
    void theFederationLinkRow()
    {
        QFETCH(QString, before);
        QFETCH(bool, merged);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        c.exec(before);
        test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("AHMET")},
                            {QStringLiteral("Soyadi"), QStringLiteral("YILMAZ")}});
        const qint64 counter = db::counterValue(c, db::Counter::Person);
        const QString records = pf.programFile(QStringLiteral("PLTF.MDB"));
        QVERIFY(
            test::writeFile(records, test::recordsFileBytes(pf.drive(u'D'), {test::fedRow("AHMET", "YILMAZ", 2, "S1"),
                                                                             test::fedRow("YENİ", "KİŞİ", 2, "S2")})));
        const web::MergeOutcome m = web::mergeRecords(pf.programFile(QStringLiteral("PLT.MDB")), records, kStamp, kKey);
        if (merged) {
            QCOMPARE(m.status, web::MergeOutcome::Merged);
            const auto link = db::federationLink(c, QStringLiteral("E3, E4"));
            QVERIFY(link);
            QCOMPARE(db::text(*link, QStringLiteral("E4")), kStamp);
            QCOMPARE(db::text(*link, QStringLiteral("E3")), kKey);
            QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), qint64(2));
            return;
        }
        QCOMPARE(m.status, web::MergeOutcome::Failed);
        QVERIFY(!m.error.isEmpty());
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), qint64(1));
        QCOMPARE(c.scalar(QStringLiteral("select Vergi_Numarasi from C_MUSTERI")).toString(), QString());
        QCOMPARE(db::counterValue(c, db::Counter::Person), counter);
        QVERIFY(!db::federationLink(c));
    }

    void theTrimmedNameLookupUsesAnIndex()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        QStringList steps;
        for (const QSqlRecord& r : c.rows(
                 QStringLiteral("EXPLAIN QUERY PLAN SELECT Musteri_Key, trim(E42) FROM C_MUSTERI WHERE trim(Adi) = ? "
                                "AND trim(Soyadi) = ? ORDER BY Musteri_Key"),
                 {QStringLiteral("A"), QStringLiteral("B")}))
            steps.append(r.value(3).toString());
        const QString plan = steps.join(QStringLiteral("; "));
        QVERIFY2(plan.contains(QLatin1String("USING INDEX")), qPrintable(plan));
        // The persons of a name come in key order from the index itself, without a sort of their own.
        QVERIFY2(!plan.contains(QLatin1String("TEMP B-TREE")), qPrintable(plan));
    }
};

ZEP_TEST(RecordsPageTest)
ZEP_TEST(RecordsMergeTest)
#include "tst_records.moc"
