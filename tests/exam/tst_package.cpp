/*
 * Drives the exam screen from filled form to finished archive and checks what ends up in the club
 * database, on the drive and on the screen. Each test builds its own ExamFixture, adds candidates,
 * opens the screen and starts a run, mostly through runToDrive; the later checks read the database
 * with keysWhere and the archive with the zip helpers. The order within a run matters: the form is
 * filled after the screen is open, and the answer to the drive question is queued before the
 * transfer starts. Tests that hold the archiver on a semaphore write these steps out themselves,
 * because they look at the screen while the write is still running.
 */
#include "examfixture.h"
#include "support/httpserver.h"
#include "support/testmain.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <csignal>

using namespace zep;
namespace text = exam::text;
using exam::Tone;

namespace {

// Runs " Listele / Aktar" to a drive with the given details and waits for the archiver.
void runToDrive(test::ExamFixture& t, QChar drive)
{
    // The screen must be open already, since the form belongs to it. Filling it here overwrites
    // the date and the members a test set earlier, so a test with its own details runs the steps
    // itself.
    t.fillForm();
    t.screen->chooseDrive(drive);
    // Queued before the transfer starts, because the question comes up inside listAndTransfer and
    // the scripted answer has to be there by then.
    t.pf.prompts().answer(true);  // the drive question
    t.screen->listAndTransfer();
    // Returns once the archiver has ended, so a caller can check files and screen texts without
    // further waiting. When no archiver was started, as with an unwritable drive, the run is
    // simply over.
    t.screen->waitForPackage();
}

// Takes any connection, so the same condition can be put to the club's database and to the copy
// unpacked from the archive. The condition goes into the SQL as it stands, with no parameters, so
// it has to be a literal of the test. The result is a set: row order plays no part in a
// comparison, and an extra person fails it as surely as a missing one.
QSet<qint64> keysWhere(db::Connection& c, const QString& condition)
{
    QSet<qint64> out;
    for (const QSqlRecord& r : c.rows(QStringLiteral("select Musteri_Key from C_MUSTERI where ") + condition))
        out.insert(db::integer(r, QStringLiteral("Musteri_Key")));
    return out;
}

// Turns the RTF into plain text by way of HTML, using the external unrtf program. If the program
// cannot be started or takes more than 30 seconds, the text is empty and the caller's search for
// its lines fails.
QString unrtf(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("unrtf"), {QStringLiteral("--html"), path});
    if (!p.waitForFinished(30000))
        return {};
    QTextDocument d;
    d.setHtml(QString::fromUtf8(p.readAllStandardOutput()));
    return d.toPlainText();
}

}  // namespace

// The package on a drive: the exam marks, the database copy, the photos, the
// list document, and every state the drive can leave the screen in.
class ExamPackage : public QObject {
    Q_OBJECT
private slots:
    void marksAndArchive()
    {
        // Two candidates and one person of an earlier exam make the difference visible between
        // what belongs to this exam (marks, photos) and what travels whole (the person table in
        // the copy).
        test::ExamFixture t;
        const qint64 ali = t.candidate(QStringLiteral("ALİ KAYA"));
        const qint64 burak = t.candidate(QStringLiteral("BURAK YILDIZ"));
        // A person of an earlier exam, not a candidate now.
        const qint64 earlier = test::addPerson(t.c, {{QStringLiteral("Ad_Soyad"), QStringLiteral("CEM ARI")},
                                                     {QStringLiteral("Terfi"), 1},
                                                     {QStringLiteral("M7"), QStringLiteral("2025-05-10")}});
        // Gives the earlier person a photo file too, so its absence from the archive shows a
        // choice by candidate and not just a file that was never there.
        t.photo(earlier);
        // A photo staged for an earlier exam must not travel with this one.
        QDir().mkpath(t.pf.programFile(QStringLiteral("Resim")));
        test::ExamFixture::writeFile(t.pf.programFile(QStringLiteral("Resim/R777.jpg")), "old");
        // Row 0 of the grid is ALİ and row 1 is BURAK; the belt calls below use these row numbers.
        t.open(QList<qint64>{ali, burak});
        QCOMPARE(t.screen->countText(), QStringLiteral("Sporcu Sayısı : 2"));
        QCOMPARE(t.screen->drive(), QChar(u'A'));  // the first drive is A
        // Belts chosen in the grid are stored at once and travel in the copy.
        QVERIFY(t.screen->setBelt(1, false, QStringLiteral("YEŞİL KUŞAK")));
        QVERIFY(t.screen->setBelt(1, true, QStringLiteral("MAVİ KUŞAK")));
        QVERIFY(!t.screen->setBelt(1, true, QStringLiteral("MOR KUŞAK")));
        QCOMPARE(t.c.scalar(QStringLiteral("select E25 from C_MUSTERI where Musteri_Key = ?"), {burak}).toString(),
                 QStringLiteral("MAVİ KUŞAK"));
        // Read before the run, to be searched for in the raw bytes of the copy later. The length
        // check makes sure there is a real value to search for.
        const QString hash = t.c.scalar(QStringLiteral("select Sifre from C_SIFRE")).toString();
        QVERIFY(hash.size() > 20);

        runToDrive(t, u'A');

        // The marks: exactly the candidates, the date as a date.
        QCOMPARE(keysWhere(t.c, QStringLiteral("Terfi = 1")), (QSet<qint64>{ali, burak}));
        // The form holds 20.12.2026 as typed; the column must hold it as 2026-12-20.
        QCOMPARE(keysWhere(t.c, QStringLiteral("M7 = '2026-12-20'")), (QSet<qint64>{ali, burak}));
        // The set of all marked persons no longer has CEM ARI, who started with Terfi 1 and a date
        // in 2025: a new exam clears the marks of the one before.
        QCOMPARE(keysWhere(t.c, QStringLiteral("Terfi is not null or M7 is not null")), (QSet<qint64>{ali, burak}));
        // The link row carries the commission's registry numbers: Sokak the head's, then Cadde,
        // No1 and Ilce those of members 1 to 3. The form leaves member 3 empty, so Ilce reads as
        // empty.
        const auto link =
            t.c.first(QStringLiteral("select Sokak, Cadde, No1, Ilce from C_UYELIKSURESI "
                                     "where Durum_Key = 1"));
        QVERIFY(link);
        QCOMPARE(db::text(*link, QStringLiteral("Sokak")), QStringLiteral("1234567"));
        QCOMPARE(db::text(*link, QStringLiteral("Cadde")), QStringLiteral("2345678"));
        QCOMPARE(db::text(*link, QStringLiteral("No1")), QStringLiteral("3456789"));
        QCOMPARE(db::text(*link, QStringLiteral("Ilce")), QString());

        // The screen: written, on drive A.
        QCOMPARE(t.screen->status(), text::kDoneStatusA);
        QCOMPARE(t.screen->statusTone(), Tone::Green);
        QCOMPARE(t.screen->instruction(), text::kDoneA);
        QVERIFY(!t.screen->listEnabled());
        QVERIFY(!t.screen->driveEnabled());
        QVERIFY(!t.screen->animationRunning());
        QVERIFY(t.screen->requestClose());

        // The archive.
        const qint64 key = t.clubKey();
        // Both names are built from the club key: for key 57 the archive is F57.zip and the
        // database copy inside it BG57.mdb.
        const QString zip = t.onDrive(u'A', QStringLiteral("F%1.zip").arg(key));
        const QString copyName = QStringLiteral("BG%1.mdb").arg(key);
        QStringList entries = test::zipEntries(zip);
        // Both lists are sorted because the order of entries in the archive is not part of the
        // check. Being equal, they also rule out the earlier person's photo and the staged
        // R777.jpg.
        entries.sort();
        QStringList expected{copyName, QStringLiteral("R%1.jpg").arg(ali), QStringLiteral("R%1.jpg").arg(burak)};
        expected.sort();
        QCOMPARE(entries, expected);
        // The run must also clear the staged photo out of the Resim folder, and leave neither
        // RecLog.dat nor a .part file on the drive next to the finished archive.
        QVERIFY(!QFile::exists(t.pf.programFile(QStringLiteral("Resim/R777.jpg"))));
        QVERIFY(!QFile::exists(t.onDrive(u'A', QStringLiteral("RecLog.dat"))));
        QVERIFY(!QFile::exists(zip + QStringLiteral(".part")));

        QTemporaryDir out;
        for (qint64 k : {ali, burak}) {
            const QString name = QStringLiteral("R%1.jpg").arg(k);
            QVERIFY(test::unpack(zip, name, out.filePath(name)));
            // Comparing hashes shows that each photo went in unchanged, byte for byte.
            QCOMPARE(test::fileHash(out.filePath(name)), test::fileHash(t.photoPath(k)));
        }
        const QString copy = out.filePath(copyName);
        QVERIFY(test::unpack(zip, copyName, copy));
        // Three persons, not two: the copy holds the club's whole person table, and only the marks
        // tell who the candidates are.
        QCOMPARE(test::personsIn(copy), qint64(3));  // integrity_check passes
        {
            // The inner scope closes this connection before the same file is read as raw bytes
            // below.
            auto bg = db::Connection::open(copy, db::OpenMode::ReadOnly);
            QCOMPARE(bg->scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
            // The marks and the belts are found in the copy only if they were stored before it was
            // made, so this fixes the order of the run.
            QCOMPARE(keysWhere(*bg, QStringLiteral("Terfi = 1 and M7 = '2026-12-20'")), (QSet<qint64>{ali, burak}));
            QCOMPARE(keysWhere(*bg, QStringLiteral("Terfi is not null or M7 is not null")), (QSet<qint64>{ali, burak}));
            QCOMPARE(keysWhere(*bg, QStringLiteral("E75 = 'YEŞİL KUŞAK' and E25 = 'MAVİ KUŞAK'")),
                     (QSet<qint64>{burak}));
            QCOMPARE(bg->count(QStringLiteral("select count(*) from C_SIFRE")), qint64(0));
            // Looks at the first row by rowid instead of asking for Durum_Key 1, so the head's
            // number must be in the row that comes first in the copy's table.
            const auto firstRow = bg->first(QStringLiteral("select Sokak from C_UYELIKSURESI order by rowid"));
            QCOMPARE(db::text(*firstRow, QStringLiteral("Sokak")), QStringLiteral("1234567"));
            QCOMPARE(bg->count(QStringLiteral("select count(*) from KUSAK")),
                     t.c.count(QStringLiteral("select count(*) from KUSAK")));
        }
        // An empty C_SIFRE is not proof enough: SQLite can leave the content of deleted rows in
        // free parts of the file. Only a search through all its bytes shows that the hash is gone.
        QFile bytes(copy);
        QVERIFY(bytes.open(QIODevice::ReadOnly));
        QVERIFY(!bytes.readAll().contains(hash.toUtf8()));  // no trace of the login data in the file
        // The club keeps its users.
        QCOMPARE(t.c.count(QStringLiteral("select count(*) from C_SIFRE")), qint64(1));
        QCOMPARE(t.previews.size(), 1);
    }

    // Liste.rtf travels in editions 028 and 038 only, with every line of the list.
    void listDocument_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<bool>("saved");
        QTest::newRow("049") << "049" << false;
        QTest::newRow("052") << "052" << false;
        QTest::newRow("038") << "038" << true;
        QTest::newRow("028") << "028" << true;
    }
    void listDocument()
    {
        QFETCH(QString, edition);
        QFETCH(bool, saved);
        test::ExamFixture t;
        t.pf.edition().sportCode = edition;
        // With the clock on 21 December 2026, the exam date and the receipt date used below both
        // lie in the past.
        t.pf.clock().set(QDateTime(QDate(2026, 12, 21), QTime(9, 0)));
        // These values replace the fixture's defaults. Vergi_Numarasi comes out as the Sicil No
        // and E26 as the Lisans No of the list line; the belts keep their defaults, SARI and
        // YEŞİL.
        t.candidate(QStringLiteral("ÇAĞLA ŞEN"), {{QStringLiteral("Vergi_Numarasi"), QStringLiteral("7000001")},
                                                  {QStringLiteral("E26"), QStringLiteral("L-55")},
                                                  {QStringLiteral("E67"), QStringLiteral("2026")}});
        t.open();
        t.fillForm();
        // Set after fillForm, which would put its own date back. For the same reason the run below
        // is written out and not left to runToDrive.
        t.screen->form().examDate = QStringLiteral("10.09.2026");
        t.screen->form().note = QStringLiteral("Sınav salonu değişti");
        // This edition is run without commission members and with payment details, so its list
        // must show the payment line where the other shows the members.
        if (edition == QLatin1String("028")) {
            t.screen->form().members = {};
            t.screen->form().paymentMethod = QStringLiteral("BANKA");
            t.screen->form().receiptDate = QStringLiteral("01.09.2026");
            t.screen->form().receiptDescription = QStringLiteral("DEKONT 42");
        }
        t.screen->chooseDrive(u'D');
        t.pf.prompts().answer(true);
        t.screen->listAndTransfer();
        t.screen->waitForPackage();
        const QString zip = t.onDrive(u'D', QStringLiteral("F%1.zip").arg(t.clubKey()));
        QCOMPARE(t.screen->instruction(), text::kDone);
        QCOMPARE(test::zipEntries(zip).contains(QStringLiteral("Liste.rtf")), saved);
        // For editions without the list, its absence from the archive is all there is to check.
        if (!saved)
            return;
        QTemporaryDir out;
        const QString rtf = out.filePath(QStringLiteral("Liste.rtf"));
        QVERIFY(test::unpack(zip, QStringLiteral("Liste.rtf"), rtf));
        const QString shown = unrtf(rtf);
        // Drops blank lines and those starting with '#', then squeezes each run of white space
        // into one space. A list line with tabs between its columns so becomes "1 7000001 ÇAĞLA
        // ŞEN ...", and the wanted texts are written in that form.
        QStringList lines;
        for (const QString& l : shown.split(u'\n'))
            if (!l.startsWith(u'#') && !l.trimmed().isEmpty())
                lines << l.simplified();
        // Taken from the screen, so the wanted lines follow whatever region and club name the
        // fixture's database gives.
        const QString region = t.screen->region(), club = t.screen->clubName();
        QStringList want{QStringLiteral("Kuşak İmtihan Sonuçları Listesi"),
                         QStringLiteral("İli : ") + region,
                         QStringLiteral("İmtihan Yeri/Adresi : ") + club,
                         QStringLiteral("İmtihan Tarihi : 10.09.2026"),
                         QStringLiteral("S.No Sicil No Adı Soyadı Eski Kuşağı Yeni Kuşağı Lisans No"),
                         QString(125, u'-'),
                         QStringLiteral("1 7000001 ÇAĞLA ŞEN SARI KUŞAK YEŞİL KUŞAK L-55"),
                         QStringLiteral("Sınav Komisyonu Başkanı İl Temsilcisi ZORVAN FEDERASYONU"),
                         QStringLiteral("MEHMET KAYA ALİ DEMİR TASTİK OLUNUR"),
                         QStringLiteral("Sicil No : 1234567"),
                         QStringLiteral("Dan Der. : 5.DAN"),
                         QStringLiteral("Ant.Bel.No : AB-77"),
                         QStringLiteral("Açıklama"),
                         QStringLiteral("Sınav salonu değişti")};
        // In the other case the third "Sicil No :" ends without a number, because fillForm leaves
        // member 3 empty and the trailing space is trimmed away.
        if (edition == QLatin1String("028"))
            want << QStringLiteral("Ücret Gönderim Şekli : BANKA Dekont Tarihi : 01.09.2026 Açıklama : DEKONT 42");
        else
            want << QStringLiteral("AYŞE ÇELİK CAN ÖZ")
                 << QStringLiteral("Sicil No : 2345678 Sicil No : 3456789 Sicil No :");
        // Each wanted line must be present as a whole, but its place in the document and any
        // further lines are not checked. On failure the message prints all lines that were found.
        for (const QString& w : want)
            QVERIFY2(lines.contains(w), qPrintable(w + QStringLiteral(" not in:\n") + lines.join(u'\n')));
        // The commission band is left out when no member was entered.
        QCOMPARE(lines.contains(QStringLiteral("Sınav Komisyonu Üyesi -1 Sınav Komisyonu Üyesi -2 Sınav Komisyonu "
                                               "Üyesi -3")),
                 edition != QLatin1String("028"));
    }

    // A drive that cannot be written: the probe fails and nothing goes there.
    void probeFails_data()
    {
        QTest::addColumn<QChar>("drive");
        QTest::addColumn<QString>("instruction");
        QTest::newRow("diskette") << QChar(u'A') << text::kNotWritableA;
        QTest::newRow("other drive") << QChar(u'D') << text::kNotWritable;
    }
    void probeFails()
    {
        QFETCH(QChar, drive);
        QFETCH(QString, instruction);
        test::ExamFixture t;
        t.candidate(QStringLiteral("ALİ KAYA"));
        const QString folder = t.pf.drive(drive);
        test::SmallFilesystem small(folder, 1 << 20);
        // Three ways, by what the machine allows. A mounted small file system is made read-only.
        // Without a mount, the folder loses its write permission, which stops an ordinary user but
        // not root, who is not bound by permission bits. As root without a mount there is no way
        // to refuse the write, so the test is skipped.
        if (small.mounted())
            QVERIFY(small.makeReadOnly());
        else if (geteuid() != 0)
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        else
            QSKIP("a read-only drive needs a mount or a user without root rights");
        t.open();
        runToDrive(t, drive);
        // Gives the write permission back before the first check, since a failed check leaves the
        // function at once and the folder has to be removable afterwards.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(t.screen->status(), text::kFailed);
        QCOMPARE(t.screen->statusTone(), Tone::Red);
        QCOMPARE(t.screen->instruction(), instruction);
        QCOMPARE(t.screen->instructionTone(), Tone::Red);
        QVERIFY(!t.screen->listEnabled());
        QVERIFY(!t.screen->driveEnabled());
        // The run ends at the probe: the archiver was never started, and the folder is as empty as
        // before.
        QVERIFY(!t.screen->packageStarted());
        QVERIFY(test::filesIn(folder).isEmpty());
        // The marks were stored before the drive was tried.
        QCOMPARE(keysWhere(t.c, QStringLiteral("Terfi = 1")).size(), 1);
    }

    // A drive that fills up: the earlier archive stays whole, the screen says
    // so, and the close check keeps the screen open once.
    void driveFillsUp()
    {
        test::ExamFixture t;
        for (int i = 0; i < 4; ++i) {
            const qint64 k = t.candidate(QStringLiteral("ADAY %1").arg(i));
            // Replaces the 3000-byte photo that candidate wrote. Four photos of 95000 bytes make
            // 380000, more than the 262144 bytes (256 << 10) of the small drive.
            t.photo(k, 95000);
        }
        const QString folder = t.pf.drive(u'D');
        test::SmallFilesystem small(folder, 256 << 10);
        t.open();
        const QString zip = t.onDrive(u'D', QStringLiteral("F%1.zip").arg(t.clubKey()));
        // Random bytes serve as the earlier archive, since only its hash is compared. It is
        // written after the mount, which would otherwise hide it, and after open, because its name
        // needs the club key.
        test::ExamFixture::writeFile(zip, test::ExamFixture::randomBytes(20000));
        const QByteArray earlier = test::fileHash(zip);

        rlimit old{};
        auto oldHandler = SIG_DFL;
        // The limit is the size of a trial copy of the database plus 150000 bytes, so the copy can
        // still be written while an archive with 380000 bytes of photos cannot. A write past the
        // limit raises SIGXFSZ, which ends the process by default; with the signal ignored, the
        // write just returns an error. Only the soft limit is lowered, so it can be raised again
        // without special rights.
        if (!small.mounted()) {
            // No tmpfs here: a file-size limit above the database copy and below the archive.
            QTemporaryDir probe;
            t.c.copyTo(probe.filePath(QStringLiteral("copy.mdb")));
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
            oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = old;
            limit.rlim_cur = QFileInfo(probe.filePath(QStringLiteral("copy.mdb"))).size() + 150000;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        }
        runToDrive(t, u'D');
        // The limit holds for the whole process, so it is lifted before any check can leave the
        // function. The handler goes back last, so the signal stays ignored for as long as the
        // limit is in force.
        if (!small.mounted()) {
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        }

        QCOMPARE(t.screen->status(), text::kFailed);
        QCOMPARE(t.screen->statusTone(), Tone::Red);
        QCOMPARE(t.screen->instruction(), text::kMissing);
        QCOMPARE(t.screen->instructionTone(), Tone::Black);
        QVERIFY(!t.screen->listEnabled());
        // The same hash and a folder with just this one file show that the failed write neither
        // touched the earlier archive nor left a partial one behind.
        QCOMPARE(test::fileHash(zip), earlier);
        QCOMPARE(test::filesIn(folder), QStringList{QStringLiteral("F%1.zip").arg(t.clubKey())});

        // The first attempt to close is refused and changes the instruction; the second one goes
        // through.
        QVERIFY(!t.screen->requestClose());
        QCOMPARE(t.screen->instruction(), text::kMissingAtClose);
        QVERIFY(t.screen->requestClose());
    }

    // An archiver that does not end: the wait has a bound, and the screen
    // ends in the failure state while the archiver still runs.
    void waitHasABound()
    {
        QSemaphore release;  // outlives the screen, whose worker waits on it
        // Locals are destroyed in reverse order: letGo frees the worker first, then the fixture
        // takes down the screen, and the semaphore goes last. Moving any of the three declarations
        // could leave the screen waiting on a held worker, or the worker on a semaphore that is
        // gone.
        test::ExamFixture t;
        // A failed check must not leave the worker waiting for ever.
        const auto letGo = qScopeGuard([&release] { release.release(); });
        t.candidate(QStringLiteral("ALİ KAYA"));
        t.open();
        // Must follow open, which sets 60000 when it first creates the screen.
        t.screen->setWaitBound(1);
        // Holds the worker until the test releases the semaphore, then packs as usual. The archive
        // is therefore late but real.
        t.screen->setArchiver([&release](const QString& target, const QList<archive::Entry>& entries) {
            release.acquire();
            return archive::pack(target, entries);
        });
        QSignalSpy finished(t.screen.get(), &exam::ExamScreen::packageFinished);
        // The steps of runToDrive without its last one, which would wait for an archiver that is
        // still held.
        t.fillForm();
        t.screen->chooseDrive(u'D');
        t.pf.prompts().answer(true);
        t.screen->listAndTransfer();
        QVERIFY(t.screen->animationRunning());
        // Runs the event loop, so the screen can notice its own bound; the 60000 ms here only
        // limit how long the test itself waits.
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.first().first().toBool(), false);
        // Failure on the screen and a busy worker go together here: the wait was given up, not the
        // write.
        QVERIFY(t.screen->busy());
        QCOMPARE(t.screen->status(), text::kFailed);
        QCOMPARE(t.screen->instruction(), text::kMissing);
        QVERIFY(!t.screen->animationRunning());
        QVERIFY(!t.screen->listEnabled());
        t.screen->listAndTransfer();  // busy: nothing starts
        // The one prompt is the drive question of the first run. The second call asked nothing,
        // and the failure was shown on the screen without a message box.
        QCOMPARE(t.pf.prompts().shown().size(), 1);

        // The archive comes late but whole: the screen no longer calls it failed.
        release.release();
        t.screen->waitForPackage();
        QVERIFY(!t.screen->busy());
        QVERIFY(t.screen->archiveWritten());
        QCOMPARE(t.screen->status(), QString());
        QCOMPARE(t.screen->statusTone(), Tone::Green);
        QCOMPARE(t.screen->instruction(), text::kDone);
        QVERIFY(!t.screen->listEnabled());
        // One run, two signals: false when the wait reached its bound, true when the archive was
        // finished after all.
        QCOMPARE(finished.size(), 2);
        QCOMPARE(finished.last().first().toBool(), true);
        QVERIFY(t.screen->requestClose());
    }

    // Closing while the archive is written: the close goes ahead without a
    // failure, the write finishes whole, and a screen shown again while it
    // still runs shows it and its end; one shown after it ended is ready.
    void closedWhileWriting_data()
    {
        QTest::addColumn<bool>("reopenWhileWriting");
        QTest::newRow("reopened while writing") << true;
        QTest::newRow("reopened after the write") << false;
    }
    void closedWhileWriting()
    {
        QFETCH(bool, reopenWhileWriting);
        QSemaphore release;  // outlives the screen, whose worker waits on it
        test::ExamFixture t;
        const auto letGo = qScopeGuard([&release] { release.release(); });
        t.candidate(QStringLiteral("ALİ KAYA"));
        t.candidate(QStringLiteral("BURAK YILDIZ"));
        t.open();
        t.screen->setArchiver([&release](const QString& target, const QList<archive::Entry>& entries) {
            release.acquire();
            return archive::pack(target, entries);
        });
        QSignalSpy finished(t.screen.get(), &exam::ExamScreen::packageFinished);
        t.fillForm();
        t.screen->chooseDrive(u'D');
        t.pf.prompts().answer(true);
        t.screen->listAndTransfer();
        QVERIFY(t.screen->busy());

        // Unlike after a failed write, the first close succeeds here, and neither the failure
        // status nor the warning text appears.
        QVERIFY(t.screen->requestClose());
        QVERIFY(t.screen->status() != text::kFailed);
        QVERIFY(t.screen->instruction() != text::kMissingAtClose);
        const QString zip = t.onDrive(u'D', QStringLiteral("F%1.zip").arg(t.clubKey()));

        // Here the write ends while the screen is closed, and the archive must be on the drive
        // before the screen is shown again.
        if (!reopenWhileWriting) {
            release.release();
            t.screen->waitForPackage();
            QVERIFY(QFile::exists(zip));
        }
        // The fixture keeps its one screen object, so this shows the same screen again, with the
        // same candidates.
        t.open();
        if (reopenWhileWriting) {
            // The write of the last run, as it stands.
            QVERIFY(t.screen->busy());
            QVERIFY(t.screen->packageStarted());
            QVERIFY(t.screen->animationRunning());
            QCOMPARE(t.screen->waitText(), text::kPleaseWait);
            QVERIFY(!t.screen->listEnabled());
            QVERIFY(!t.screen->driveEnabled());
            QCOMPARE(t.screen->drive(), QChar(u'D'));
            QCOMPARE(t.screen->status(), QString());
            // Neither a drive run nor a web run may start during the write; the count of prompts
            // stays at the one drive question.
            t.screen->listAndTransfer();  // busy: nothing starts
            t.screen->webTransfer();
            QCOMPARE(t.pf.prompts().shown().size(), 1);

            release.release();
            t.screen->waitForPackage();
            QCOMPARE(t.screen->status(), QString());
            QCOMPARE(t.screen->statusTone(), Tone::Green);
            QCOMPARE(t.screen->instruction(), text::kDone);
            QVERIFY(t.screen->archiveWritten());
            QVERIFY(!t.screen->animationRunning());
            QVERIFY(t.screen->waitText().isEmpty());
            QVERIFY(!t.screen->listEnabled());
            QVERIFY(t.screen->requestClose());
        } else {
            // The finished write leaves no trace on the screen shown afterwards: no status, and
            // the drive can be chosen for a new run.
            QVERIFY(!t.screen->busy());
            QVERIFY(!t.screen->packageStarted());
            QVERIFY(t.screen->listEnabled());
            QVERIFY(t.screen->driveEnabled());
            QVERIFY(!t.screen->animationRunning());
            QCOMPARE(t.screen->status(), QString());
            QCOMPARE(t.screen->instruction(), text::kChooseDrive);
        }
        // Exactly one success in both cases: closing and opening again neither repeats the signal
        // nor loses it.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        // The database copy and two photos.
        QCOMPARE(test::zipEntries(zip).size(), 3);
        QCOMPARE(t.pf.prompts().shown().size(), 1);  // the drive question, no failure
    }

    // A web run whose screen was closed while the archive was written goes no
    // further: no question from a closed screen, nothing sent.
    void webRunClosedWhileWriting_data()
    {
        QTest::addColumn<bool>("reopenWhileWriting");
        QTest::newRow("closed until the end") << false;
        QTest::newRow("reopened while writing") << true;
    }
    void webRunClosedWhileWriting()
    {
        QFETCH(bool, reopenWhileWriting);
        QSemaphore release;
        test::ExamFixture t;
        const auto letGo = qScopeGuard([&release] { release.release(); });
        test::HttpServer site;
        QVERIFY(site.start());
        site.setPage(QStringLiteral("/destek/fupload.asp"), QStringLiteral("Yükleme Tamam"), QStringLiteral("alındı"));
        // Points the upload for this edition at the local test site, so a request sent by mistake
        // would be recorded there.
        t.pf.installSettings().setValue(QStringLiteral("site/") + t.pf.edition().sportCode, site.base());
        t.candidate(QStringLiteral("ALİ KAYA"));
        t.open();
        t.screen->setArchiver([&release](const QString& target, const QList<archive::Entry>& entries) {
            release.acquire();
            return archive::pack(target, entries);
        });
        t.fillForm();
        // No drive is chosen and no answer queued: a web run packs into the program folder, where
        // the archive is looked for below.
        t.screen->webTransfer();
        QVERIFY(t.screen->busy());
        QVERIFY(t.screen->requestClose());
        if (reopenWhileWriting) {
            t.open();
            QVERIFY(t.screen->animationRunning());
            QVERIFY(!t.screen->listEnabled());
        }
        release.release();
        t.screen->waitForPackage();
        // The archive is finished, but the run stops there: no question, nothing sent, and the
        // mode is back to Disk even when the screen was opened again during the write.
        QVERIFY(t.pf.prompts().shown().isEmpty());
        QVERIFY(!t.screen->animationRunning());
        QVERIFY(!t.screen->sent());
        QCOMPARE(t.screen->mode(), exam::Mode::Disk);
        QVERIFY(QFile::exists(t.pf.programFile(QStringLiteral("F%1.zip").arg(t.clubKey()))));
        // Keeps the event loop running a little longer, so that a request started late would still
        // reach the site before its list is checked.
        QTest::qWait(100);
        QVERIFY(site.requests().isEmpty());

        t.open();
        QVERIFY(t.screen->listEnabled());
        QVERIFY(!t.screen->busy());
    }

    // The commission's registry numbers: a member without one is an empty
    // text, whether the field was never typed in or typed and emptied.
    void commissionNumbers_data()
    {
        // QString() is a null string and QStringLiteral("") an empty one that is not null. The
        // rows use both, since the two can be stored differently in a database.
        QTest::addColumn<QString>("member2");
        QTest::addColumn<QString>("member3");
        QTest::newRow("never typed") << QString() << QString();
        QTest::newRow("typed and emptied") << QStringLiteral("") << QStringLiteral("");
        QTest::newRow("member 2 only") << QStringLiteral("3456789") << QString();
        QTest::newRow("member 3 only") << QString() << QStringLiteral("4567890");
    }
    void commissionNumbers()
    {
        QFETCH(QString, member2);
        QFETCH(QString, member3);
        test::ExamFixture t;
        t.candidate(QStringLiteral("ALİ KAYA"));
        t.open();
        t.fillForm();
        // An empty number is passed on as name and grade too, so the whole member is null or empty
        // in the same way as the number.
        t.screen->form().members[1] = {member2.isEmpty() ? member2 : QStringLiteral("CAN ÖZ"), member2,
                                       member2.isEmpty() ? member2 : QStringLiteral("2.DAN")};
        t.screen->form().members[2] = {member3.isEmpty() ? member3 : QStringLiteral("EDA SU"), member3,
                                       member3.isEmpty() ? member3 : QStringLiteral("1.DAN")};
        t.screen->chooseDrive(u'D');
        t.pf.prompts().answer(true);
        t.screen->listAndTransfer();
        t.screen->waitForPackage();
        QVERIFY2(t.screen->archiveWritten(), qPrintable(t.pf.prompts().texts().join(u'\n')));
        const auto link = t.c.first(
            QStringLiteral("select Sokak, typeof(Sokak) as s, Cadde, typeof(Cadde) as c, No1, typeof(No1) as n, "
                           "Ilce, typeof(Ilce) as i from C_UYELIKSURESI where Durum_Key = 1"));
        QVERIFY(link);
        const QString values[] = {QStringLiteral("1234567"), QStringLiteral("2345678"), member2, member3};
        const char* columns[][2] = {{"Sokak", "s"}, {"Cadde", "c"}, {"No1", "n"}, {"Ilce", "i"}};
        // The type is what tells the cases apart: a stored NULL would give "null" for typeof. The
        // value alone would not show it, because QString compares null and empty as equal.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(link->value(QLatin1String(columns[i][1])).toString(), QStringLiteral("text"));
            QCOMPARE(link->value(QLatin1String(columns[i][0])).toString(), values[i]);
        }
    }

    // A club database without the federation link row: the exam is not stored
    // at all, and the message says why, with no transaction open behind it
    // (the file's lock is not held while the box waits for OK).
    void noLinkRow()
    {
        test::ExamFixture t;
        QList<int> depths;
        // Notes the transaction depth at the moment each box is shown; after the run it would be
        // too late to see whether one had been open.
        t.pf.prompts().onShown = [&](const test::ScriptedPrompts::Shown&) { depths.append(t.c.transactionDepth()); };
        const qint64 earlier = test::addPerson(t.c, {{QStringLiteral("Ad_Soyad"), QStringLiteral("CEM ARI")},
                                                     {QStringLiteral("Terfi"), 1},
                                                     {QStringLiteral("M7"), QStringLiteral("2025-05-10")}});
        t.candidate(QStringLiteral("ALİ KAYA"));
        t.c.exec(QStringLiteral("delete from C_UYELIKSURESI where Durum_Key = 1"));
        t.open();
        QVERIFY(t.clubKey() > 1);
        runToDrive(t, u'D');
        QCOMPARE(t.pf.prompts().lastText(), text::kNoLinkRow);
        QCOMPARE(t.pf.prompts().lastKind(), MessageKind::Error);
        QVERIFY(!depths.isEmpty());
        QCOMPARE(depths.last(), 0);
        // The earlier person keeps both marks and the candidate has none. In a stored exam the old
        // marks are cleared, so here either all of the change happens or none of it.
        QCOMPARE(keysWhere(t.c, QStringLiteral("Terfi = 1 and M7 = '2025-05-10'")), QSet<qint64>{earlier});
        QCOMPARE(keysWhere(t.c, QStringLiteral("Terfi is not null or M7 is not null")), QSet<qint64>{earlier});
        QVERIFY(test::filesIn(t.pf.drive(u'D')).isEmpty());
        QVERIFY(!t.screen->packageStarted());
        // The screen stays usable after the refusal: the list can be started again, and closing
        // needs no second attempt.
        QVERIFY(t.screen->listEnabled());
        QVERIFY(t.screen->requestClose());
    }

    // The close check on diskette texts, and the drive chosen at all.
    void noDriveChosen()
    {
        test::ExamFixture t;
        t.candidate(QStringLiteral("ALİ KAYA"));
        t.open();
        // Forgets earlier prompts, so the last text checked below can only come from this run.
        t.pf.prompts().clear();
        // A null QChar stands for no drive. It has to be set explicitly, since the screen opens
        // with a drive already chosen.
        runToDrive(t, QChar());
        QCOMPARE(t.pf.prompts().lastText(), text::kNoDrive);
        QCOMPARE(t.pf.prompts().lastKind(), MessageKind::Plain);
        // The exam is stored before the drive is looked at, so the mark remains although no
        // archive was started.
        QCOMPARE(keysWhere(t.c, QStringLiteral("Terfi = 1")).size(), 1);
        QVERIFY(!t.screen->packageStarted());
        QVERIFY(t.screen->listEnabled());
        QVERIFY(t.screen->requestClose());
    }
};
ZEP_TEST(ExamPackage)

#include "tst_package.moc"
