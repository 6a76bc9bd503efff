/*
 * Drives the records page from its title to the merged club database, against an HTTP server the
 * test starts itself. A title carries a stamp, a club key and a size; a usable one leads to an
 * announced download, a comparison of the received bytes with that size, and a merge into
 * C_MUSTERI that ends in a closing message. The tests that need the program build a Start, prepare
 * the club database and the served answer, and call pageArrived; preparation has to come first,
 * because the results are read as soon as that call returns. They then look at the prompts, the
 * surface, the exchange state and the tables. The title reader, the number reader and the closing
 * text are also called directly.
 */
#include "data/clubs.h"
#include "data/db.h"
#include "data/keys.h"
#include "data/schema.h"
#include "recordsfixture.h"
#include "support/testmain.h"

#include <QFile>
#include <QTest>

using namespace zep;
using namespace zep::test::recordsfixture;

// Qt Test runs a slot once for each row its _data partner adds. A slot that needs the program
// makes its own Start inside the body, so each row gets a new club database and prompt list
// instead of the last row's.
class RecordsPageTest : public QObject {
    Q_OBJECT
private slots:
    // The fixed part of a title is 22 characters: KODX (4), the stamp (14) and the club key (4).
    // What follows is the size, so the rows stand on both sides of that length and of the exact
    // prefix.
    void titleLayout_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("size");
        // Cutting the 22 characters to 21 takes the key's last digit, leaving "081", and the title
        // is no longer recognised.
        QTest::newRow("21 characters") << title(QString()).left(21) << false << ""
                                       << ""
                                       << "";
        // An empty size still makes a readable title: the reader only takes the parts apart. The
        // size is judged later, as the bad size rows of titlesThatDownloadNothing show.
        QTest::newRow("22 characters: empty size") << title(QString()) << true << kStamp << kKey << "";
        QTest::newRow("with a size") << title(QStringLiteral("40960")) << true << kStamp << kKey << "40960";
        // One letter differs from a title that would otherwise be complete, so the prefix alone
        // decides here.
        QTest::newRow("not KODX") << QStringLiteral("KODY") + kStamp + kKey + QStringLiteral("1") << false << ""
                                  << ""
                                  << "";
        // The prefix is compared with its case; a lower case one is not accepted.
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
        // A row that expects no title ends here, before the empty optional would be dereferenced.
        // An unexpected empty one has already failed at the comparison above, which returns from
        // the slot.
        if (!t)
            return;
        // QTEST compares with the named column of the current row, which is why these three
        // columns need no QFETCH.
        QTEST(t->stamp, "stamp");
        QTEST(t->clubKey, "key");
        QTEST(t->sizeText, "size");
    }

    // Two outcomes are told apart. A title that is no records title is passed over in silence; one
    // that is, but whose size is not made of digits, gives an error box that quotes the size text
    // as it came.
    void titlesThatDownloadNothing_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");  // empty: none
        QTest::newRow("21 characters") << title(QString()).left(21) << "";
        QTest::newRow("22 characters, no size") << title(QString()) << web::texts::kRecordsBadSize.arg(QString());
        // Leading digits are not enough: "12a" is refused as a whole and not read as 12.
        QTest::newRow("size not a number") << title(QStringLiteral("12a")) << web::texts::kRecordsBadSize.arg("12a");
        QTest::newRow("negative size") << title(QStringLiteral("-5")) << web::texts::kRecordsBadSize.arg("-5");
        QTest::newRow("size with a blank") << title(QStringLiteral(" 5")) << web::texts::kRecordsBadSize.arg(" 5");
        // With 26 characters this text is long enough for a title, so it is the prefix and not the
        // length that turns it away.
        QTest::newRow("no KODX") << QStringLiteral("BOŞ SAYFA BURADA YOK 12345") << "";
    }
    // Checks the absence of effects at each stage: no merge started, no change of the surface, no
    // request, no person.
    void titlesThatDownloadNothing()
    {
        QFETCH(QString, title);
        QFETCH(QString, message);
        Start s;
        // A usable file is served although none should be fetched. If a download did happen, it
        // could succeed and ALİ VELİ would show up in the count at the end.
        s.serve(test::recordsFileBytes(s.pf.drive(u'D'), {test::fedRow("ALİ", "VELİ", 2)}));
        s.records.pageArrived(title);
        if (message.isEmpty()) {
            QVERIFY(s.pf.prompts().shown().isEmpty());
        } else {
            QCOMPARE(s.pf.prompts().texts(), QStringList{message});
            QCOMPARE(s.pf.prompts().lastKind(), MessageKind::Error);
        }
        // The started flag must stay unset, since a title without a download is not to count as
        // this run's one merge.
        QVERIFY(!s.ex.recordsMergeStarted);
        QVERIFY(s.surface.looks.isEmpty());
        QCOMPARE(s.surface.animationStarts, 0);
        // Runs the event loop for a moment, so that a request sent by mistake has time to reach
        // the server before its list is read.
        QTest::qWait(50);
        QVERIFY(s.site.requests().isEmpty());
        QCOMPARE(s.persons(), qint64(0));
    }

    // The messages fall into two groups. Where no complete answer of acceptable length came in,
    // the announcement is followed by kRecordsMissing; where the answer ended normally but with
    // too few bytes, the file counts as received and is then refused for its size.
    void failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("messages");
        using namespace web::texts;
        QTest::newRow("server error page") << "500" << QStringList{kRecordsAnnounce, kRecordsMissing};
        QTest::newRow("file not found") << "404" << QStringList{kRecordsAnnounce, kRecordsMissing};
        QTest::newRow("no connection") << "closed" << QStringList{kRecordsAnnounce, kRecordsMissing};
        // Too many bytes are treated as a failed download, unlike too few, which get as far as the
        // size message.
        QTest::newRow("longer than announced") << "longer" << QStringList{kRecordsAnnounce, kRecordsMissing};
        QTest::newRow("endless body") << "endless" << QStringList{kRecordsAnnounce, kRecordsMissing};
        QTest::newRow("server stops answering") << "stall" << QStringList{kRecordsAnnounce, kRecordsMissing};
        QTest::newRow("shorter than announced")
            << "shorter" << QStringList{kRecordsAnnounce, kRecordsReceived, kRecordsWrongSize};
        QTest::newRow("empty answer") << "empty" << QStringList{kRecordsAnnounce, kRecordsReceived, kRecordsWrongSize};
    }
    // Each kind changes either the served answer, the announced size or the site address, and all
    // of them must end in the same state: no file left, the club database untouched, the surface
    // back to normal.
    void failures()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, messages);
        Start s;
        // Known values in the link row make a write visible: a merge would put the stamp in E4 and
        // the key in E3.
        s.pf.club().exec(QStringLiteral("UPDATE C_UYELIKSURESI SET E4 = 'ESKI', E3 = '' WHERE Durum_Key = 1"));
        // The person has the same name as the row in the served file, so a merge that ran after
        // all would write S1 into it.
        test::addPerson(s.pf.club(), {{QStringLiteral("Adi"), QStringLiteral("ALİ")},
                                      {QStringLiteral("Soyadi"), QStringLiteral("VELİ")}});
        QByteArray file = test::recordsFileBytes(s.pf.drive(u'D'), {test::fedRow("ALİ", "VELİ", 2, "S1")});
        qint64 announced = file.size();
        test::HttpServer::Response r;
        r.contentType = "application/octet-stream";
        r.body = file;
        if (kind == QLatin1String("500") || kind == QLatin1String("404")) {
            // The kind is the status code written as text, so "404" is served with status 404.
            r.status = kind.toInt();
            // The padding alone has as many characters as the records file has bytes, so the error
            // page cannot be told from a real file by being short.
            r.body = test::HttpServer::htmlPage(QStringLiteral("Hata"), QString(file.size(), u'x'));
            announced = r.body.size();  // even an error page of the right size is no file
        } else if (kind == QLatin1String("longer")) {
            // Announcing one byte less than is served makes the last byte the one too many.
            announced = file.size() - 1;
        } else if (kind == QLatin1String("shorter")) {
            // Announcing one byte more leaves a complete answer that is a single byte short.
            announced = file.size() + 1;
        } else if (kind == QLatin1String("endless")) {
            // Offers 4 * 1024 * 1024 = 4194304 bytes while the title still announces the size of
            // the small records file, so the download has to be broken off by its length.
            r.endlessBytes = 4 * 1024 * 1024;
        } else if (kind == QLatin1String("stall")) {
            // Two million bytes are announced beyond what the body holds. The answer therefore
            // never reaches its size, and only giving up the wait can end the download.
            announced = file.size() + 2000000;
            r.stall = true;
        } else if (kind == QLatin1String("empty")) {
            // The title keeps announcing the size of the real file, so an empty body compares as 0
            // bytes against that size.
            r.body.clear();
        }
        s.site.setResponse(kFilePath, r);
        if (kind == QLatin1String("closed")) {
            // This server lives only inside the block. Its address goes into the settings, and the
            // object is gone before pageArrived runs, so the program is sent to an address where
            // nobody answers.
            test::HttpServer closed;
            QVERIFY(closed.start());
            s.pf.installSettings().setValue(QStringLiteral("site/049"), closed.base());
        }
        // A file of an earlier merge is replaced in any case.
        QVERIFY(test::writeFile(s.recordsFile(), "EARLIER"));
        // Read-only makes the replacement harder: on Windows a file marked so cannot be deleted
        // until the mark is taken off.
        QFile::setPermissions(s.recordsFile(), QFile::ReadOwner);

        s.records.pageArrived(title(QString::number(announced)));

        QCOMPARE(s.pf.prompts().texts(), messages);
        // The earlier file has to go even though nothing took its place. Its presence together
        // with a matching stamp would make a later start skip the download.
        QVERIFY(!QFile::exists(s.recordsFile()));
        // The flag is set by the attempt, not by its success, which is what keeps the second page
        // at the end of this test quiet.
        QVERIFY(s.ex.recordsMergeStarted);
        // The club database as it was: the next start tries again.
        QCOMPARE(s.linkValue(QStringLiteral("E4")), QStringLiteral("ESKI"));
        // An empty and a null QString compare equal, so this accepts either and only rules out
        // that the club key was written.
        QCOMPARE(s.linkValue(QStringLiteral("E3")), QString());
        QCOMPARE(s.persons(), qint64(1));
        // The test person was added without a registry number, so any text here would have come
        // from the federation row.
        QCOMPARE(s.pf.club().scalar(QStringLiteral("select Vergi_Numarasi from C_MUSTERI")).toString(), QString());
        QVERIFY(s.ex.federationClubKey.isEmpty());
        QCOMPARE(s.resultsRequests, 0);
        // "Giriş" waited and came back; the animation ran and stopped.
        QCOMPARE(s.surface.looks.size(), 2);
        // The first recorded look is the waiting one; the second is the look restored at the end,
        // read below through the surface's current look.
        QCOMPARE(s.surface.looks[0].width, 211);
        QCOMPARE(s.surface.looks[0].caption, QStringLiteral("Lütfen Bekleyiniz"));
        QCOMPARE(s.surface.look.width, 90);
        QCOMPARE(s.surface.look.caption, QStringLiteral("Giriş"));
        QCOMPARE(s.surface.animationStarts, 1);
        QVERIFY(!s.surface.animating);
        // A second page in the same run does nothing.
        s.pf.prompts().clear();
        // The same title would be good for another attempt by its form. The prompts were cleared
        // first, so anything shown now would come from this second call.
        s.records.pageArrived(title(QString::number(announced)));
        QVERIFY(s.pf.prompts().shown().isEmpty());
    }

    // A file of the announced size that is no records file the program can
    // use: a warning that says which file was refused and why, the file gone,
    // the club database as it was.
    void refusedFiles_data()
    {
        // The reason is a piece of text the box must contain, compared without regard to case. For
        // the trigger and the view it is the name of the object that caused the refusal.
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
    // The served body is built once as a good file and then spoiled in one way per kind. Its final
    // size is what the title announces, so the size check passes and the contents alone lead to
    // the refusal.
    void refusedFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        Start s;
        s.pf.club().exec(QStringLiteral("UPDATE C_UYELIKSURESI SET E4 = 'ESKI', E3 = '' WHERE Durum_Key = 1"));
        test::addPerson(s.pf.club(), {{QStringLiteral("Adi"), QStringLiteral("ALİ")},
                                      {QStringLiteral("Soyadi"), QStringLiteral("VELİ")}});
        // Takes the whole person table as text, so a change to any column of any person shows in
        // the comparison at the end, not just the ones the merge is expected to write.
        const QString before = personsDump(s.pf.club(), 0);
        QList<QVariantMap> rows;
        // Several hundred rows give the file some length, so the half that "cut" leaves still
        // begins like a database but lacks the rest of its contents.
        for (int i = 0; i < 400; ++i)
            rows.append(test::fedRow(QStringLiteral("KİŞİ"), QString::number(i), 2, QStringLiteral("S%1").arg(i)));
        // This row comes after the others and fits the club's person, so a merge that got through
        // the file would change the dump.
        rows.append(test::fedRow(QStringLiteral("ALİ"), QStringLiteral("VELİ"), 2, QStringLiteral("S1")));
        QByteArray body = test::recordsFileBytes(s.pf.drive(u'D'), rows);
        const QString made = s.pf.drive(u'D') + QStringLiteral("/made.db");
        // Writes the current body to disk, runs one statement on it as a database and reads the
        // bytes back, so the changed file is still a well-formed database.
        auto remade = [&](const QString& sql) {
            QVERIFY(test::writeFile(made, body));
            {
                // The inner block closes the connection before the bytes are read back; the change
                // must be in the file itself by then.
                auto c = db::Connection::open(made, db::OpenMode::ReadWrite);
                c->exec(sql);
            }
            body = test::readAll(made);
        };
        if (kind == QLatin1String("junk")) {
            // Just the letter j, 4096 times: of some size, but with nothing of a database in it,
            // not even at the start.
            body = QByteArray(4096, 'j');
        } else if (kind == QLatin1String("cut")) {
            body.truncate(body.size() / 2);
        } else if (kind == QLatin1String("notable")) {
            remade(QStringLiteral("DROP TABLE C_MUSTERI"));
        } else if (kind == QLatin1String("nocolumn")) {
            remade(QStringLiteral("ALTER TABLE C_MUSTERI DROP COLUMN E25"));
        } else if (kind == QLatin1String("trigger")) {
            // The trigger body has no effect on the data. It is its mere presence in the file that
            // has to be refused.
            remade(QStringLiteral("CREATE TRIGGER FEDTETIK AFTER UPDATE ON C_MUSTERI BEGIN SELECT 1; END"));
        } else if (kind == QLatin1String("view")) {
            remade(QStringLiteral("CREATE VIEW FEDGORUNUM AS SELECT Adi FROM C_MUSTERI"));
        }
        s.serve(body);

        // The size is taken after the body was changed; the size of the original file would end in
        // the wrong-size message and never reach the contents.
        s.records.pageArrived(title(QString::number(body.size())));

        using namespace web::texts;
        QCOMPARE(s.pf.prompts().shown().size(), 3);
        QCOMPARE(s.pf.prompts().texts().mid(0, 2), (QStringList{kRecordsAnnounce, kRecordsReceived}));
        const QString box = s.pf.prompts().lastText();
        QCOMPARE(s.pf.prompts().lastKind(), MessageKind::Warning);
        // Filling the reason with an empty text leaves the part of the message before it. This
        // works as a prefix because the reason stands at the end of the message.
        const QString head = kRecordsRefused.arg(QStringLiteral("C:\\CO\\TRN_PROG\\PLTF.MDB"), QString());
        QVERIFY2(box.startsWith(head), qPrintable(box));
        // Something must follow that prefix: a refusal without a reason would still start
        // correctly.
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

    // Goes through three starts on one club database: a first merge, a start with the same stamp
    // and the file in place, and one with the same stamp after the file was deleted. Only the
    // first and the last may download.
    void mergedOnceThenUpdatedAfterTheFileIsGone()
    {
        Start s;
        s.pf.club().exec(QStringLiteral("UPDATE C_UYELIKSURESI SET E4 = 'ESKI' WHERE Durum_Key = 1"));
        // The rows carry Terfi 2 and 3 and both are merged, so the empty club ends with two
        // persons.
        const QByteArray file = test::recordsFileBytes(
            s.pf.drive(u'D'), {test::fedRow("ALİ", "VELİ", 2, "S1", "1. DAN"), test::fedRow("AYŞE", "KAYA", 3, "S2")});
        s.serve(file);
        const QString t = title(QString::number(file.size()));
        s.records.pageArrived(t);
        using namespace web::texts;
        QCOMPARE(s.pf.prompts().texts(), (QStringList{kRecordsAnnounce, kRecordsReceived, kMergeDone}));
        // After a merge the file stays in the program folder, byte for byte as served; the next
        // start relies on finding it.
        QCOMPARE(test::readAll(s.recordsFile()), file);
        QCOMPARE(s.persons(), qint64(2));
        // A finished merge leaves the title's stamp in E4 and its club key in E3. The exchange
        // holds the same two values for the rest of the run.
        QCOMPARE(s.linkValue(QStringLiteral("E4")), kStamp);
        QCOMPARE(s.linkValue(QStringLiteral("E3")), kKey);
        QCOMPARE(s.ex.federationClubKey, kKey);
        QCOMPARE(s.ex.recordsStamp, kStamp);
        QCOMPARE(s.resultsRequests, 1);
        QCOMPARE(s.surface.look.caption, QStringLiteral("Giriş"));
        QVERIFY(!s.surface.animating);

        // The next start: the same stamp with PLTF.MDB present does nothing.
        {
            // A new Exchange has its started flag unset, as at a new start, and gets its stamp
            // from the club database. What stops the download here is therefore the stamp and the
            // file, not the flag of the first run.
            test::RecordingSurface surface;
            web::Exchange ex;
            ex.recordsStamp = s.linkValue(QStringLiteral("E4"));
            web::RecordsExchange again(s.pf.context(), ex, surface);
            s.pf.prompts().clear();
            // The requests of the first download are dropped, so the list must be empty again
            // after the wait.
            s.site.clearRequests();
            again.pageArrived(t);
            QVERIFY(s.pf.prompts().shown().isEmpty());
            QVERIFY(!ex.recordsMergeStarted);
            QTest::qWait(50);
            QVERIFY(s.site.requests().isEmpty());
        }

        // Without the file the same records are fetched again: found by name now, updated, none added.
        QVERIFY(QFile::remove(s.recordsFile()));
        // Overwrites the registry numbers of both persons, so that each one still holding ELDEN
        // afterwards would be a person the second merge did not reach.
        s.pf.club().exec(QStringLiteral("UPDATE C_MUSTERI SET Vergi_Numarasi = 'ELDEN'"));
        test::RecordingSurface surface;
        web::Exchange ex;
        // The stamp is again the one of the title. The deleted file is the one thing that differs
        // from the start before, so it alone brings the download back.
        ex.recordsStamp = s.linkValue(QStringLiteral("E4"));
        ex.timing = {0, 500, 20000};
        web::RecordsExchange again(s.pf.context(), ex, surface);
        s.pf.prompts().clear();
        again.pageArrived(t);
        QCOMPARE(s.pf.prompts().texts(), (QStringList{kRecordsAnnounce, kRecordsReceived, kMergeDone}));
        QCOMPARE(s.persons(), qint64(2));
        QCOMPARE(s.pf.club().count(QStringLiteral("select count(*) from C_MUSTERI where Vergi_Numarasi = 'ELDEN'")),
                 qint64(0));
        // The key counter stays at 2: updating a person takes no new key.
        QCOMPARE(db::counterValue(s.pf.club(), db::Counter::Person), qint64(2));
    }

    // Two persons of one name and no identity number at the club leave the federation row without
    // a clear target. It is left out, the closing message says so, and the other row is still
    // added.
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
        // Two persons were there and YENİ KİŞİ is the third; MEHMET DEMİR is not added a third
        // time.
        QCOMPARE(s.persons(), qint64(3));
        // Neither of the two may have received S1, since choosing one of them would be a guess.
        QCOMPARE(s.pf.club().count(QStringLiteral("select count(*) from C_MUSTERI where Vergi_Numarasi = 'S1'")),
                 qint64(0));
    }

    // The closing message names the rows refused for a number another person
    // holds, and those added beside a person of their name: a few of each, in
    // Turkish order, and how many more.
    void theNoteNamesThePersons()
    {
        // Builds twelve refused rows and one row added beside, then composes the expected message
        // line by line, so order, wording and the count of the rest are all compared.
        Start s;
        // The surnames are in no order and include Ç, I, İ, Ö, Ş and Ü. A comparison by character
        // code would put several of them after Z, so the order in the message proves Turkish
        // sorting.
        const QStringList surnames = {"ZENGİN", "ÜNAL", "ŞEN",  "ÇELİK", "İNCE", "IŞIK",
                                      "ÖZER",   "CAN",  "UZUN", "SARI",  "OKUR", "DEMİR"};
        QList<QVariantMap> rows;
        for (int i = 0; i < surnames.size(); ++i) {
            // Pads the index to ten digits behind a 2: index 7 gives "20000000007", eleven digits
            // in all.
            const QString number = QStringLiteral("2%1").arg(i, 10, 10, QChar(u'0'));
            // ÜYE 0 to ÜYE 11 hold the numbers that the federation rows bring under other names,
            // which is what gets those rows refused.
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
        // Same name as the club's person but another number, and one that nobody holds: this row
        // is added and named as added beside.
        QVariantMap other = test::fedRow(QStringLiteral("MEHMET"), QStringLiteral("DEMİR"), 2, QStringLiteral("S99"));
        other.insert(QStringLiteral("E42"), QStringLiteral("30000000002"));
        rows.append(other);
        const QByteArray file = test::recordsFileBytes(s.pf.drive(u'D'), rows);
        s.serve(file);
        s.records.pageArrived(title(QString::number(file.size())));

        using namespace web::texts;
        QString expected = kMergeDone + u'\r' + kMergeRefusedNumbers;
        // The first ten of the twelve surnames in Turkish order. ÜNAL and ZENGİN come after UZUN
        // and appear only as the number 2 in the line that follows.
        const QStringList ordered = {"CAN", "ÇELİK", "DEMİR", "IŞIK", "İNCE", "OKUR", "ÖZER", "SARI", "ŞEN", "UZUN"};
        for (const QString& surname : ordered) {
            // The position in the unsorted list leads back to the number and the holder: CAN is at
            // 7, so its line has 20000000007 and ÜYE 7.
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
        // Twelve ÜYE, the club's MEHMET DEMİR and the one added beside him make 14.
        QCOMPARE(s.persons(), qint64(surnames.size() + 2));
        // Not one of the refused rows, all named ALİ, got into the table.
        QCOMPARE(s.pf.club().count(QStringLiteral("select count(*) from C_MUSTERI where Adi = 'ALİ'")), qint64(0));
        QCOMPARE(s.resultsRequests, 1);
    }

    // A note names at most a few persons and says how many more: at the
    // bound, below it and one past it, for each note alike.
    void theNoteAtItsBound_data()
    {
        // The counts are taken from kMergeNotedShown itself, so the rows stay at the edges if that
        // bound is changed.
        QTest::addColumn<int>("count");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("one below the bound") << web::texts::kMergeNotedShown - 1;
        QTest::newRow("at the bound") << web::texts::kMergeNotedShown;
        QTest::newRow("one past the bound") << web::texts::kMergeNotedShown + 1;
    }
    // Builds the outcome by hand, without a file or database, because only the text made from it
    // matters here.
    void theNoteAtItsBound()
    {
        QFETCH(int, count);
        using namespace web::texts;
        for (const bool refusedNote : {true, false}) {
            web::MergeOutcome m;
            m.status = web::MergeOutcome::Merged;
            // Tying this to the note makes the loop go through both opening texts as well: the
            // same-name one with refused rows, the plain one with added rows.
            m.sameName = refusedNote;
            for (int i = 0; i < count; ++i) {
                // The two-digit number in the name keeps the sorted order equal to the order of
                // adding: without it, "KİŞİ 10" would come before "KİŞİ 2" and the lines below
                // would be compared with the wrong entries.
                const web::MergeOutcome::Noted n{QStringLiteral("KİŞİ %1").arg(i, 2, 10, QChar(u'0')),
                                                 QStringLiteral("1%1").arg(i, 10, 10, QChar(u'0')),
                                                 QStringLiteral("ÜYE %1").arg(i)};
                (refusedNote ? m.refusedNumbers : m.addedBeside).append(n);
            }
            const QStringList lines = web::mergeClosingText(m).split(u'\r');
            // The opening text may itself have several lines, so it is split too and the note is
            // looked for after its last line.
            const QStringList head = (refusedNote ? kMergeDoneSameName : kMergeDone).split(u'\r');
            QCOMPARE(lines.mid(0, head.size()), head);
            const int shown = qMin(count, kMergeNotedShown);
            const int more = count - shown;
            // A note is one heading, the persons shown and, if some are left, one closing line.
            // With a bound of 10, a count of 11 gives 1 + 10 + 1 = 12 lines, a count of 10 gives
            // 11, and a count of 0 none at all.
            QCOMPARE(lines.size(), head.size() + (count > 0 ? 1 + shown + (more > 0 ? 1 : 0) : 0));
            // Without noted persons there is no heading, and reading the line after the opening
            // text would go past the end of the list.
            if (count == 0)
                continue;
            QCOMPARE(lines[head.size()], refusedNote ? kMergeRefusedNumbers : kMergeAddedBeside);
            const auto& list = refusedNote ? m.refusedNumbers : m.addedBeside;
            for (int i = 0; i < shown; ++i)
                QCOMPARE(lines[head.size() + 1 + i],
                         refusedNote ? kMergeRefusedLine.arg(list[i].name, list[i].number, list[i].holder)
                                     : kMergeAddedLine.arg(list[i].name, list[i].number));
            if (more > 0)
                QCOMPARE(lines.last(), kMergeMore.arg(more));
        }
    }

    // Only plain digits count as a size, and at most 18 of them, so the value cannot overflow a
    // qint64.
    void sizeAsAWholeNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<qint64>("value");
        QTest::newRow("zero") << "0" << true << qint64(0);
        QTest::newRow("leading zeros") << "0040960" << true << qint64(40960);
        QTest::newRow("18 digits") << "999999999999999999" << true << qint64(999999999999999999);
        // This number would still fit a qint64. It is refused because it has 19 digits: the limit
        // is on the length of the text, not on the value.
        QTest::newRow("19 digits") << "1000000000000000000" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        // Number parsers commonly take a sign or blanks around a number; this one accepts neither.
        QTest::newRow("a plus sign") << "+5" << false << qint64(0);
        QTest::newRow("a blank after") << "5 " << false << qint64(0);
        QTest::newRow("a decimal point") << "5.0" << false << qint64(0);
        // A digit to Unicode, and so to QChar::isDigit, but not one of 0 to 9.
        QTest::newRow("digits of another script") << QStringLiteral("٥") << false << qint64(0);
    }
    void sizeAsAWholeNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, whole);
        const std::optional<qint64> n = web::wholeNumber(text);
        QCOMPARE(n.has_value(), whole);
        // For refused texts the value column is a filler and is not compared.
        if (n)
            QTEST(*n, "value");
    }

    // A name the federation file holds twice, against one person of the club.
    void aNameTwiceInTheFile_data()
    {
        // The club's person always holds 10000000146. The two rows differ in whether the
        // federation rows carry numbers, and with that in how many persons there are afterwards.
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
        // Neither federation row has a number, so nothing says which of them is the club's person.
        // Both are left out and the registry number entered by hand stays.
        QTest::newRow("not told apart") << ""
                                        << ""
                                        << "ELDEN" << qint64(1) << web::texts::kMergeDoneSameName;
    }
    // The rows come with S1 and S2 as registry numbers, so the one found afterwards tells which
    // row was merged into the club's person.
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
        // Looks the person up by identity number, because after the "told apart" row there are two
        // persons named ALİ VELİ.
        QCOMPARE(s.pf.club()
                     .scalar(QStringLiteral("select Vergi_Numarasi from C_MUSTERI where E42 = '10000000146'"))
                     .toString(),
                 sicil);
        QCOMPARE(s.resultsRequests, 1);
    }

    // A merge the club database cannot take: said in an error box, nothing of it kept, the next start tries again.
    void aMergeTheClubCannotTake()
    {
        // The merge has to keep the stamp and the key in the link row, so without that row it
        // cannot finish.
        Start s;
        s.pf.club().exec(QStringLiteral("DELETE FROM C_UYELIKSURESI WHERE Durum_Key = 1"));
        test::addPerson(s.pf.club(), {{QStringLiteral("Adi"), QStringLiteral("ALİ")},
                                      {QStringLiteral("Soyadi"), QStringLiteral("VELİ")}});
        // One row fits the club's person and one is new. With both kinds in the file, a half-kept
        // merge would show either as a changed registry number or as a second person.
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
        // The club key in the exchange is left empty as well: a failed merge must not look
        // finished to the rest of the run.
        QVERIFY(s.ex.federationClubKey.isEmpty());
        QCOMPARE(s.resultsRequests, 0);
        QCOMPARE(s.surface.look.caption, QStringLiteral("Giriş"));
        QVERIFY(!s.surface.animating);
    }

    // The title is complete and its size is a number, so the running update is the only thing that
    // holds the page back.
    void whileTheUpdateRunsNothing()
    {
        Start s;
        s.ex.updateRunning = true;
        s.records.pageArrived(title(QStringLiteral("100")));
        QVERIFY(s.pf.prompts().shown().isEmpty());
        // The flag stays unset, so the page has not used up this run's one attempt.
        QVERIFY(!s.ex.recordsMergeStarted);
    }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so its meta-object
// code has to be included here, after the class.
ZEP_TEST(RecordsPageTest)
#include "tst_records.moc"
