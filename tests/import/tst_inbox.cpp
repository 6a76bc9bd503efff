/*
 * These tests run the office's import against a real site process that shares the office's
 * registry file and a data folder. Site starts that process, learns its port from the first line
 * it prints, and sends raw HTTP requests to it over plain sockets. One test checks where the file
 * picker starts for different inbox settings; the other follows a package through upload, inbox,
 * import and results page. The steps of the second test build on each other: the import takes the
 * file the upload left in the inbox, and the later page requests depend on the result copy that
 * import wrote beside it.
 */
#include "import/importrun.h"
#include "officefixture.h"
#include "site/secrets.h"
#include "support/testmain.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace zep;
using namespace zep::test;

namespace {

// The request header names the boundary as it stands here, while in the body each use is preceded
// by two more dashes, and the closing one is also followed by two.
const QByteArray kBoundary = QByteArrayLiteral("---------------------------123456789");

// The real federation site over the office's registry, on a free loopback port.
class Site {
public:
    // Blocks until the site has printed its first line. If it does not start, exits early or stays
    // silent for 20 seconds, port remains 0, so callers check the port before sending anything.
    Site(const QString& officeDb, const QString& dataFolder)
    {
        process.setProgram(QStringLiteral(ZEPSITE_BINARY));
        // Port 0 lets the system pick a free port, which keeps parallel test runs apart. The real
        // port is then known only from the site's own output.
        process.setArguments({QStringLiteral("--db"), officeDb, QStringLiteral("--data"), dataFolder,
                              QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
        // Error output stays out of the line that is parsed for the port, and can still be read
        // for the failure message when the start goes wrong.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start();
        if (!process.waitForStarted(10000))
            return;
        // The state check ends the wait as soon as the process dies instead of letting the full 20
        // seconds pass.
        if (!QTest::qWaitFor([&] { return process.canReadLine() || process.state() != QProcess::Running; }, 20000))
            return;
        const QByteArray line = process.readLine().trimmed();
        // The port is what follows the last colon: a line ending in ":54321" gives 54321, and an
        // empty line or one with no number there gives 0.
        port = quint16(line.mid(line.lastIndexOf(':') + 1).toUInt());
    }
    // Asks the process to end and kills it only if it has not done so after 20 seconds. Waiting
    // matters because the process uses files in folders that the test removes afterwards.
    ~Site()
    {
        process.terminate();
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // One request on a connection of its own; the answer's body once it is
    // whole (its Content-Length read), else what arrived before the time ran out.
    QByteArray exchange(const QByteArray& request, int* status = nullptr) const
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!socket.waitForConnected(10000))
            return {};
        socket.write(request);
        QByteArray all;
        QElapsedTimer clock;
        clock.start();
        // Each pass first checks whether the bytes so far form a whole answer and only then waits
        // for more, at most a second at a time, so the 30 second limit is looked at regularly.
        while (clock.elapsed() < 30000) {
            const int headEnd = all.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                // Header names may come in any letter case, so the head is searched in small
                // letters. The 15 skipped below is the length of "content-length:".
                const QByteArray head = all.left(headEnd).toLower();
                const int at = head.indexOf("content-length:");
                const qint64 length =
                    at < 0 ? -1 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                // The 4 stands for the blank line's bytes between head and body. An answer without
                // a Content-Length never meets this condition and is returned with its head once
                // the connection closes or the time is up.
                if (length >= 0 && all.size() - headEnd - 4 >= length) {
                    // In "HTTP/1.1 200 OK" the three characters from position 9 are the code. The
                    // caller's variable is left alone when no whole answer arrives, so it should
                    // start with a value that is no valid status.
                    if (status)
                        *status = all.mid(9, 3).toInt();
                    return all.mid(headEnd + 4, length);
                }
            }
            // A closed connection ends the loop only when nothing is left to read, so bytes that
            // arrived just before the close are still collected.
            if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
                break;
            socket.waitForReadyRead(1000);
            all += socket.readAll();
        }
        return all;
    }

    QByteArray get(const QString& pathAndQuery) const
    {
        // The authorization is either empty or a complete header line with its own line end, so
        // the last "\r\n" closes the head in both cases.
        return exchange("GET " + pathAndQuery.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + authorization + "\r\n");
    }

    // The club's secret, as its program sends it.
    QByteArray authorization;

    QProcess process;
    quint16 port = 0;
};

// Encodes the UTF-8 bytes, so Turkish letters, blanks and quotes survive in a query: "Ü" becomes
// %C3%9C.
QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The club name goes out inside double quotes and the key with at least four digits: 7 becomes
// 0007, while a longer key is not shortened.
QString resultsQuery(const QString& club, qint64 key, const QString& region)
{
    return QStringLiteral("/Fed/FedSonuclar.asp?KlAd=") + encoded(u'"' + club + u'"') + QStringLiteral("&DurumKey=") +
           QString::number(key).rightJustified(4, u'0') + QStringLiteral("&BolgeAd=") + encoded(region);
}

// Gives an empty string when either tag is missing or they are in the wrong order; a missing end
// tag has position -1 and is caught by the same comparison.
QString titleOf(const QByteArray& page)
{
    const int from = page.indexOf("<title>");
    const int to = page.indexOf("</title>");
    return from < 0 || to < from ? QString() : QString::fromUtf8(page.mid(from + 7, to - from - 7)).trimmed();
}

// Paths are relative to the folder and sorted, since the iterator promises no order.
QStringList filesBelow(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(folder).relativeFilePath(it.next()));
    out.sort();
    return out;
}

}  // namespace

// The office's import takes the packages the clubs uploaded to the federation
// site from the site's inbox, and leaves its result copy where the site's
// results page finds it.
class InboxImport : public QObject {
    Q_OBJECT
private slots:
    void pickerStartsInTheInbox_data()
    {
        // The host folders of the drives are known only once the test has its office, so the rows
        // carry marks that the test replaces.
        QTest::addColumn<QString>("setting");  // "<D>" stands for drive D's host folder
        QTest::addColumn<QString>("expected");
        QTest::newRow("not set: drive C") << QString() << QStringLiteral("<C>");
        QTest::newRow("host folder") << QStringLiteral("<D>/site/data/inbox") << QStringLiteral("<D>/site/data/inbox");
        QTest::newRow("host folder with a trailing slash")
            << QStringLiteral("<D>/site/data/inbox/") << QStringLiteral("<D>/site/data/inbox");
        // The folder is created as site/data/inbox, so this row needs the drive letter, the
        // backslashes and the differing letter case all to be resolved.
        QTest::newRow("drive path") << QStringLiteral("d:\\SITE\\Data\\INBOX") << QStringLiteral("<D>/site/data/inbox");
        QTest::newRow("missing folder: drive C") << QStringLiteral("<D>/site/none") << QStringLiteral("<C>");
        QTest::newRow("unknown drive: drive C") << QStringLiteral("Q:\\INBOX") << QStringLiteral("<C>");
        QTest::newRow("relative: drive C") << QStringLiteral("site/data/inbox") << QStringLiteral("<C>");
    }

    void pickerStartsInTheInbox()
    {
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        Office o;
        const QString d = o.pf.drive(u'D');
        QVERIFY(QDir().mkpath(d + QStringLiteral("/site/data/inbox")));
        // The setting is written only when the row has one, so the first row really tests an
        // absent key and not an empty value.
        if (!setting.isEmpty())
            o.pf.installSettings().setValue(import::kInboxFolderSetting, QString(setting).replace("<D>", d));
        // With an empty path the run has no package to import, but it must still have asked for a
        // file once. The registry then counts three persons although the test added none.
        o.run(QString());
        QCOMPARE(o.pf.prompts().fileRequests().size(), 1);
        expected.replace("<D>", d).replace("<C>", o.pf.drive(u'C'));
        QCOMPARE(QDir::cleanPath(o.pf.prompts().fileRequests().first().startFolder), QDir::cleanPath(expected));
        QCOMPARE(o.persons(), qint64(3));
    }

    // A club uploads its exam package to the real site; the office's import
    // picks it from the inbox; the site's results page then shows the club's
    // promoted persons.
    void uploadedPackageToResults()
    {
        Office o;
        o.package->addCandidate(QStringLiteral("ZEYNEP"), QStringLiteral("ARSLAN"), QStringLiteral("BEYAZ KUŞAK"),
                                QStringLiteral("SARI KUŞAK"));
        // The held number 0005000 serves two purposes: it ties EMRE to his registry row, and it
        // makes ZEYNEP, as the new person, receive 0005001.
        o.addRegistryPerson(
            {{"Adi", "EMRE"}, {"Soyadi", "ÇELİK"}, {"Vergi_Numarasi", "0005000"}, {"E25", "SARI KUŞAK"}});
        o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), QStringLiteral("SARI KUŞAK"),
                                QStringLiteral("YEŞİL KUŞAK"), {{"Vergi_Numarasi", "0005000"}});
        const QString zip = o.package->writeArchive(o.pf.drive(u'D') + QStringLiteral("/sent"));
        QVERIFY(!zip.isEmpty());
        QFile zipFile(zip);
        QVERIFY(zipFile.open(QIODevice::ReadOnly));
        const QByteArray archive = zipFile.readAll();

        // Declared before the site, so it is destroyed after it: the process has stopped before
        // its data folder is deleted.
        QTemporaryDir siteRoot;
        QVERIFY(siteRoot.isValid());
        const QString data = siteRoot.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(data));
        // The site opens the same registry file that the import writes to, so the two share the
        // clubs and persons.
        Site site(o.pf.programFile(QStringLiteral("PLT.MDB")), data);
        QVERIFY2(site.port != 0, site.process.readAllStandardError().constData());
        site.authorization =
            "Authorization: Bearer " + site::issueClubSecret(*o.office, o.clubKey, data).toLatin1() + "\r\n";

        const QString club = o.package->clubName();
        const QString region = o.package->region();
        // Asking before the upload shows that the results found later come from this import and
        // were not there already.
        QCOMPARE(titleOf(site.get(resultsQuery(club, o.clubKey, region))), QStringLiteral("KAYIT YOK"));

        // The club's side: the upload as the exam screen sends it.
        const QString fileName = QFileInfo(zip).fileName();
        // The field is named after the file, the file name is a full Windows path, and a zero byte
        // follows the closing boundary. That byte is added as a QByteArray of length one because a
        // string literal would end at it; body.size() counts it, so Content-Length covers it too.
        const QByteArray body = "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + fileName.toUtf8() +
                                "\"; filename=\"C:\\CO\\TRN_PROG\\" + fileName.toUtf8() +
                                "\"\r\nContent-Type: text/html\r\n\r\n" + archive + "\r\n--" + kBoundary + "--\r\n" +
                                QByteArray(1, '\0');
        const QString uploadPath = QStringLiteral("/destek/fupload.asp?kod=1&klp=") + encoded(club) +
                                   QStringLiteral("&blg=") + encoded(region) + QStringLiteral("&donem=122026");
        int status = 0;
        const QByteArray answer =
            site.exchange("POST " + uploadPath.toUtf8() +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; "
                              "boundary=" +
                              kBoundary + "\r\n" + site.authorization +
                              "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body,
                          &status);
        QCOMPARE(status, 200);
        QCOMPARE(titleOf(answer), QStringLiteral("ALINDI"));
        const QString inbox = QDir(data).filePath(QStringLiteral("inbox"));
        // The inbox is arranged by club key, padded to four digits, and then by the period sent as
        // "donem" in the upload.
        const QString periodFolder =
            inbox + u'/' + QString::number(o.clubKey).rightJustified(4, u'0') + QStringLiteral("/122026");
        const QStringList kept = filesBelow(periodFolder);
        // The site may choose the name of the kept file, so the test takes whatever single file it
        // finds and compares the contents by hash.
        QCOMPARE(kept.size(), 1);
        const QString inInbox = periodFolder + u'/' + kept.first();
        QCOMPARE(fileHash(inInbox), fileHash(zip));

        // The office's side: the installation names the inbox, the picker starts
        // there and is answered with the uploaded package.
        o.pf.installSettings().setValue(import::kInboxFolderSetting, inbox);
        o.pf.prompts().answer(true);
        o.run(inInbox);
        QCOMPARE(QDir::cleanPath(o.pf.prompts().fileRequests().last().startFolder), QDir::cleanPath(inbox));
        // EMRE is expected first although ZEYNEP was added to the package before him.
        QCOMPARE(o.candidateLines(),
                 (QStringList{QStringLiteral("EMRE ÇELİK (0005000) --> Güncellendi."),
                              QStringLiteral("ZEYNEP ARSLAN (0005001) --> Yeni Kayıt Olarak Girildi.")}));
        // The staging folder must lie directly in the period folder, beside the uploaded package,
        // because that is where the site then finds the result copy.
        QCOMPARE(QFileInfo(o.importRun->stagingFolder()).absolutePath(), QFileInfo(periodFolder).absoluteFilePath());
        // The import must leave the uploaded file as it was, byte for byte.
        QCOMPARE(fileHash(inInbox), fileHash(zip));

        // The site finds the result copy and lists the two promoted persons.
        const QByteArray results = site.get(resultsQuery(club, o.clubKey, region));
        QCOMPARE(titleOf(results), QStringLiteral("SONUC ") + club);
        const QString page = QString::fromUtf8(results);
        QVERIFY2(page.contains(QStringLiteral("<td>ZEYNEP ARSLAN</td><td>0005001</td><td>SARI KUŞAK</td>")),
                 results.constData());
        QVERIFY2(page.contains(QStringLiteral("<td>EMRE ÇELİK</td><td>0005000</td><td>YEŞİL KUŞAK</td>")),
                 results.constData());
        QVERIFY(page.indexOf(QStringLiteral("EMRE ÇELİK")) < page.indexOf(QStringLiteral("ZEYNEP ARSLAN")));

        // Another club of the office sees none of it.
        const qint64 other = db::addClub(*o.office, QStringLiteral("DİĞER SPOR KULÜBÜ"), region);
        const QByteArray own = site.authorization;
        site.authorization =
            "Authorization: Bearer " + site::issueClubSecret(*o.office, other, data).toLatin1() + "\r\n";
        QCOMPARE(titleOf(site.get(resultsQuery(QStringLiteral("DİĞER SPOR KULÜBÜ"), other, region))),
                 QStringLiteral("KAYIT YOK"));
        // The last request asks for the first club again and needs that club's secret.
        site.authorization = own;

        // A result copy found twice in the period (the package imported again)
        // lists each person once.
        const QString twice = periodFolder + QStringLiteral("/F-again");
        QVERIFY(QDir().mkpath(twice));
        QVERIFY(QFile::copy(QDir(o.importRun->stagingFolder()).filePath(QStringLiteral("fed.mdb")),
                            twice + QStringLiteral("/fed.mdb")));
        const QString again = QString::fromUtf8(site.get(resultsQuery(club, o.clubKey, region)));
        QCOMPARE(again.count(QStringLiteral("<td>ZEYNEP ARSLAN</td>")), 1);
        QCOMPARE(again.count(QStringLiteral("<td>EMRE ÇELİK</td>")), 1);
    }
};

ZEP_TEST(InboxImport)
#include "tst_inbox.moc"
