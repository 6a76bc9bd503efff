/*
 * Backs up or packs a club database, changes the live one, restores, and then compares rows, raw
 * bytes and leftover files with snapshots taken earlier. Slots with a `_data` partner run once for
 * each row that partner adds, and a new fixture folder for each run keeps them independent. The
 * restore is driven in three ways: through `Backup` with the answer to its question set
 * beforehand, through `Restore` with `prepare` followed by `apply`, and through the admin program
 * as a child process fed on its standard input. Snapshots have to be read at the right moment,
 * after the last intended change and before the restore starts, or the comparisons prove nothing.
 */
#include "backup/backup.h"
#include "backup/restore.h"
#include "backup/texts.h"
#include "backupfixture.h"
#include "data/archive.h"
#include "data/schema.h"
#include "person/companion.h"
#include "support/files.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace zep;
using backup::Backup;
using backup::Restore;
namespace text = backup::text;

namespace {

// The files of the program folder that a restore may leave: kept copies.
QStringList keptCopies(test::BackupFolder& f)
{
    // The underscore in the pattern keeps PLT.MDB itself out of the list. The extension is left
    // open, so a leftover with the same prefix but another ending would be counted too.
    return QDir(QFileInfo(f.pf.programFile(QStringLiteral("PLT.MDB"))).absolutePath())
        .entryList({QStringLiteral("PLT_*")}, QDir::Files);
}

}  // namespace

// A backup that cannot be restored is no backup: what the program packed
// comes back, row for row, and nothing else gets in.
class RestoreTest : public QObject {
    Q_OBJECT
private slots:
    void backupComesBackRowForRow_data()
    {
        QTest::addColumn<bool>("plainFile");
        QTest::newRow("Vud.zip") << false;
        QTest::newRow("Backup.mdb on the drive") << true;
    }
    // Three states matter here: the rows at backup time, which must return, the later rows, which
    // must survive only in the kept copy, and the companion file, which must not change at all.
    void backupComesBackRowForRow()
    {
        QFETCH(bool, plainFile);
        test::BackupFolder f;
        db::Connection& c = *f.club;
        // Names run from SPORCU0 to SPORCU24. SPORCU3 is deleted and SPORCU7 altered further down,
        // so the restore has to bring back a missing row and an old value as well as drop a new
        // row.
        for (int i = 0; i < 25; ++i)
            test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("SPORCU%1").arg(i)},
                                {QStringLiteral("E63"), QStringLiteral("s%1@ornek.tr").arg(i)}});
        const QStringList atBackup = test::personRows(c);
        const qint64 persons = c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI"));
        Backup b(f.pf.context(), c);
        b.open();
        b.chooseDrive(u'D');
        QVERIFY(test::runBackup(b));
        // The packed copy is taken out beside the archive and the archive is then deleted, so the
        // restore can only find the loose file.
        if (plainFile) {
            QVERIFY(test::unpack(f.onDrive(u'D', text::kArchive), text::kCopy, f.onDrive(u'D', text::kCopy)));
            QVERIFY(QFile::remove(f.onDrive(u'D', text::kArchive)));
        }
        // The content is plain text and no database, so an attempt to open or rewrite the
        // companion would show in the byte comparison at the end.
        const QString vio = f.pf.programFile(QStringLiteral("Vio.MDB"));
        QVERIFY(test::writeFile(vio, "the companion stays as it is"));

        // Later work that the restore undoes.
        test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("SONRADAN")}});
        // One person added and one deleted leave the count where it was. A count could not tell
        // the two states apart, which is why whole rows are compared.
        c.exec(QStringLiteral("DELETE FROM C_MUSTERI WHERE Adi = 'SPORCU3'"));
        c.exec(QStringLiteral("UPDATE C_MUSTERI SET E63 = 'degisti' WHERE Adi = 'SPORCU7'"));
        const QStringList later = test::personRows(c);
        // Read after the last change, because the copy kept by the restore must equal exactly
        // these bytes.
        const QByteArray laterBytes = test::readAll(c.path());

        b.open();
        b.chooseDrive(u'D');
        // The answer has to be set before the call, since `restore` asks its question and acts on
        // the reply before it returns.
        f.pf.prompts().answer(true);
        QVERIFY(b.restore());
        // A successful restore shows the question and then the result message, so the question is
        // the last prompt but one.
        const QString question = f.pf.prompts().shown().at(f.pf.prompts().shown().size() - 2).text;
        // Enter on the question keeps the registry as it is.
        QVERIFY(f.pf.prompts().shown().at(f.pf.prompts().shown().size() - 2).asked.noByDefault);
        QCOMPARE(question, text::kRestoreQuestion.arg(QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ")).arg(persons));
        QCOMPARE(f.pf.prompts().lastText(), text::kRestored);

        // The same connection object reads the restored rows.
        QCOMPARE(test::personRows(c), atBackup);
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA user_version")).toInt(), db::schema::currentVersion());
        // And it can write again.
        test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("YENİ")}});
        // The database of before is kept beside it, byte for byte.
        const QStringList kept = keptCopies(f);
        QCOMPARE(kept.size(), 1);
        // The name carries the time of the restore. It can be compared literally because the
        // fixture supplies the clock.
        QCOMPARE(kept.first(), QStringLiteral("PLT_20261221_103000.MDB"));
        QCOMPARE(test::readAll(f.pf.programFile(kept.first())), laterBytes);
        {
            // Read-only, so that looking at the kept copy cannot alter it.
            auto old = db::Connection::open(f.pf.programFile(kept.first()), db::OpenMode::ReadOnly);
            QCOMPARE(test::personRows(*old), later);
        }
        QCOMPARE(test::readAll(vio), QByteArray("the companion stays as it is"));
        QVERIFY(!QFile::exists(c.path() + QStringLiteral(".geri")));
    }

    // Damaged, hostile and foreign backups are refused before anything
    // changes: the current database byte for byte as it was.
    void refusedBackupsChangeNothing_data()
    {
        // `kind` selects how the archive is built, and `reason` is a fragment the refusal text
        // must contain. It is empty for "none" because that case ends in a different message and
        // never reaches the check of the reason.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no backup") << QStringLiteral("none") << QString();
        QTest::newRow("not an archive") << QStringLiteral("junk zip") << QStringLiteral("arşivi");
        QTest::newRow("archive of something else") << QStringLiteral("other entry") << QStringLiteral("arşivi");
        QTest::newRow("damaged database") << QStringLiteral("damaged") << QStringLiteral("bozuk");
        // Two pages of the name order's index swapped: whole by the engine's
        // quick check, out of order against its table.
        QTest::newRow("damaged index") << QStringLiteral("damaged index")
                                       << QStringLiteral("IX_MUSTERI_SIRA dizini tablosuyla uyuşmuyor");
        QTest::newRow("trigger the program did not make") << QStringLiteral("trigger") << QStringLiteral("temizle");
        QTest::newRow("database of another program") << QStringLiteral("foreign") << QStringLiteral("tablosu yok");
        QTest::newRow("no club identity record") << QStringLiteral("no club") << QStringLiteral("kulüp bilgileri");
        QTest::newRow("path outside the archive") << QStringLiteral("escape") << QStringLiteral("arşivi");
    }
    // Builds one bad archive for the given kind, then asks for a restore and expects a refusal
    // without a question. The live database gets a person first, so that there is something to
    // lose.
    void refusedBackupsChangeNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        test::BackupFolder f;
        db::Connection& c = *f.club;
        test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("BUGÜNKÜ")}});
        const QString vud = f.onDrive(u'D', text::kArchive);
        const QString work = f.pf.drive(u'D') + QStringLiteral("/work.mdb");
        // Packs a changed copy of the live database under the proper entry name. The inner block
        // closes the connection before packing, so the change is completely in the file. QVERIFY
        // leaves only the lambda when it fails: the failure is recorded, but the test method
        // carries on.
        auto packDb = [&](const std::function<void(db::Connection&)>& change) {
            c.copyTo(work);
            {
                auto w = db::Connection::open(work);
                change(*w);
            }
            QVERIFY(archive::packFile(vud, text::kCopy, work).ok);
            QFile::remove(work);
        };
        if (kind == QLatin1String("junk zip")) {
            // The first four bytes are those of a zip file and the rest is filler, so looking at
            // the start of the file is not enough to refuse it.
            QVERIFY(test::writeFile(vud, QByteArray("PK\x03\x04", 4) + QByteArray(3000, 'q')));
        } else if (kind == QLatin1String("other entry")) {
            // Both the archive and the database in it are sound. Only the entry name differs from
            // the expected one.
            c.copyTo(work);
            QVERIFY(archive::packFile(vud, QStringLiteral("Baska.mdb"), work).ok);
        } else if (kind == QLatin1String("damaged")) {
            // The long addresses make the database grow to enough pages for the overwriting below
            // to hit real content.
            for (int i = 0; i < 150; ++i)
                test::addPerson(c, {{QStringLiteral("Adres"), QString(300, QChar(u'K'))}});
            c.copyTo(work);
            {
                QFile g(work);
                QVERIFY(g.open(QIODevice::ReadWrite));
                const qint64 pages = g.size() / 4096;
                // Overwrites the second half except for the last page. With 40 pages, `p` runs
                // from 20 to 38. Page 0 holds the database header and stays intact, so the file
                // still looks like a database and the damage must be found by checking it.
                for (qint64 p = pages / 2; p < pages - 1; ++p) {
                    g.seek(p * 4096);
                    g.write(QByteArray(4096, '\xEE'));
                }
            }
            QVERIFY(archive::packFile(vud, text::kCopy, work).ok);
        } else if (kind == QLatin1String("damaged index")) {
            // The padded numbers (7 becomes SPORCU0007) and long surnames give the name index
            // enough distinct, bulky entries to fill several leaf pages.
            for (int i = 0; i < 400; ++i)
                test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("SPORCU%1").arg(i, 4, 10, QChar(u'0'))},
                                    {QStringLiteral("Soyadi"), QStringLiteral("UZUNCA BİR SOYADI %1").arg(i)}});
            c.copyTo(work);
            QList<qint64> leaves;
            {
                auto w = db::Connection::open(work, db::OpenMode::ReadOnly);
                // `dbstat` is SQLite's virtual table of page use. It tells which pages of the file
                // belong to the index, and the engine must be built with it for this query to
                // work.
                for (const QSqlRecord& r : w->rows(QStringLiteral("SELECT pageno FROM dbstat WHERE name = "
                                                                  "'IX_MUSTERI_SIRA' AND pagetype = 'leaf' "
                                                                  "ORDER BY pageno")))
                    leaves << r.value(0).toLongLong();
                // The copy must pass before the swap, so that whatever is found later comes from
                // the swap alone.
                QVERIFY(w->scalar(QStringLiteral("PRAGMA quick_check")).toString() == QLatin1String("ok"));
            }
            QVERIFY(leaves.size() >= 3);
            {
                QFile g(work);
                QVERIFY(g.open(QIODevice::ReadWrite));
                // SQLite numbers pages from 1, so page 5 starts at byte 16384. Both pages are read
                // before either is written, otherwise one would be lost. Each stays well formed in
                // itself and merely sits in the wrong place in the tree.
                g.seek((leaves.first() - 1) * 4096);
                const QByteArray a = g.read(4096);
                g.seek((leaves.last() - 1) * 4096);
                const QByteArray b = g.read(4096);
                g.seek((leaves.first() - 1) * 4096);
                g.write(b);
                g.seek((leaves.last() - 1) * 4096);
                g.write(a);
            }
            {
                // Confirms that the quick check still passes. If it did not, this case would only
                // repeat the plain "damaged" one.
                auto w = db::Connection::open(work, db::OpenMode::ReadOnly);
                QCOMPARE(w->scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
            }
            QVERIFY(archive::packFile(vud, text::kCopy, work).ok);
        } else if (kind == QLatin1String("trigger")) {
            packDb([](db::Connection& w) {
                // If this database were taken in, the next update of C_SIFRE would delete every
                // person. The trigger's name is the fragment expected in the refusal.
                w.exec(
                    QStringLiteral("CREATE TRIGGER temizle AFTER UPDATE ON C_SIFRE BEGIN DELETE FROM C_MUSTERI; "
                                   "END"));
            });
        } else if (kind == QLatin1String("foreign")) {
            {
                // The table has a name the program uses, but the others are absent, so finding
                // C_MUSTERI alone must not be enough to accept a database.
                auto w = db::Connection::open(work, db::OpenMode::Create);
                w->exec(QStringLiteral("CREATE TABLE C_MUSTERI (Musteri_Key INTEGER, Adi TEXT)"));
            }
            QVERIFY(archive::packFile(vud, text::kCopy, work).ok);
        } else if (kind == QLatin1String("no club")) {
            // The tables all remain and only rows are removed, so the refusal must come from
            // looking at content and not just at the schema.
            packDb([](db::Connection& w) { w.exec(QStringLiteral("DELETE FROM C_UYELIKSURESI WHERE Durum_Key > 1")); });
        } else if (kind == QLatin1String("escape")) {
            c.copyTo(work);
            // libzip writes what it is given; the name is refused when read.
            QVERIFY(archive::pack(vud, {{QStringLiteral("Backup.mdb"), work, archive::Method::Store},
                                        {QStringLiteral("../../PLT.MDB"), work, archive::Method::Store}})
                        .ok);
        }
        // Some branches above leave the work file behind. Where it is already gone, the call just
        // returns false.
        QFile::remove(work);
        // Taken only now because the two "damaged" kinds also add persons to the live database
        // while preparing their archive.
        const QByteArray before = test::readAll(c.path());
        const QStringList rows = test::personRows(c);

        Backup b(f.pf.context(), c);
        b.open();
        b.chooseDrive(u'D');
        // No answer is set beforehand, because the refusal has to come before the question.
        QVERIFY(!b.restore());
        if (kind == QLatin1String("none")) {
            QCOMPARE(f.pf.prompts().lastText(), text::kNoBackup);
        } else {
            QCOMPARE(f.pf.prompts().lastKind(), MessageKind::Error);
            QVERIFY2(f.pf.prompts().lastText().startsWith(text::kRestoreRefused),
                     qPrintable(f.pf.prompts().lastText()));
            QVERIFY2(f.pf.prompts().lastText().contains(reason), qPrintable(f.pf.prompts().lastText()));
        }
        // Nothing asked, nothing changed, nothing left behind.
        QVERIFY(!f.pf.prompts().lastWasQuestion());
        QCOMPARE(test::readAll(c.path()), before);
        QCOMPARE(test::personRows(c), rows);
        QVERIFY(keptCopies(f).isEmpty());
        QVERIFY(!QFile::exists(c.path() + QStringLiteral(".geri")));
        QVERIFY(!QFile::exists(c.path() + QStringLiteral(".geri.part")));
    }

    // The person added after the backup makes the live database differ from the archive, so a
    // restore that ran despite the "no" would show in the bytes. The question must also be the
    // last prompt: declining brings no further message.
    void declinedRestoreChangesNothing()
    {
        test::BackupFolder f;
        db::Connection& c = *f.club;
        Backup b(f.pf.context(), c);
        b.open();
        b.chooseDrive(u'D');
        QVERIFY(test::runBackup(b));
        test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("SONRADAN")}});
        const QByteArray before = test::readAll(c.path());
        b.open();
        b.chooseDrive(u'D');
        f.pf.prompts().answer(false);
        QVERIFY(!b.restore());
        QVERIFY(f.pf.prompts().lastWasQuestion());
        QCOMPARE(test::readAll(c.path()), before);
        QVERIFY(keptCopies(f).isEmpty());
        QVERIFY(!QFile::exists(c.path() + QStringLiteral(".geri")));
    }

    // Writing the backup into the club database fails after the lock was
    // taken and the copy kept: the current database stays as it was, whole,
    // and in use through the same connection; no copy is left.
    void failureDuringTheSwapKeepsTheCurrentOne()
    {
        test::BackupFolder f;
        db::Connection& c = *f.club;
        Backup b(f.pf.context(), c);
        b.open();
        b.chooseDrive(u'D');
        QVERIFY(test::runBackup(b));
        test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("SONRADAN")}});
        const QByteArray before = test::readAll(c.path());
        const QStringList rows = test::personRows(c);

        {
            // The block ends the life of `r` before the files are checked, so whatever it cleans
            // up at its end has happened by then.
            Restore r(f.pf.clock(), &c, c.path());
            const Restore::Found found = r.prepare(f.onDrive(u'D', text::kArchive));
            QVERIFY2(found, qPrintable(found.error));
            // One person was added since the backup, so the archive must report one fewer than the
            // live database holds.
            QCOMPARE(found.persons, qint64(rows.size() - 1));
            // Returning false from this hook makes `apply` fail at the point just before the
            // replacement. `apply` reports failure as a non-empty text and success as an empty
            // one.
            r.setBeforeReplace([] { return false; });
            QVERIFY(!r.apply().isEmpty());
            QVERIFY(r.keptCopy().isEmpty());
        }
        QCOMPARE(test::readAll(c.path()), before);
        QCOMPARE(test::personRows(c), rows);
        QVERIFY(keptCopies(f).isEmpty());
        QVERIFY(!QFile::exists(c.path() + QStringLiteral(".geri")));
        // Another write through the same connection would fail if the aborted restore had left the
        // database locked or the connection closed.
        test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("YİNE")}});
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), qint64(rows.size() + 1));
    }

    // A restore of an older backup brings the companion back in step: the
    // members of persons saved after the backup are removed (one with sales
    // rows stays, unlinked), so that the persons saved after the restore,
    // which take those keys again, get member rows of their own instead of
    // writing over the lost period's. By "Geri Yükle" at once, and by
    // "zepadmin restore" at the next login.
    void companionFollowsTheRestore_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::newRow("Geri Yükle") << false;
        QTest::newRow("zepadmin restore, then the login") << true;
    }
    // The companion is not part of the archive. After the restore the club is back to two persons
    // while the companion still has members for four, and this test follows how the two are
    // brought together again.
    void companionFollowsTheRestore()
    {
        QFETCH(bool, admin);
        test::BackupFolder f;
        db::Connection& c = *f.club;
        const QString vioFile = f.pf.programFile(QStringLiteral("Vio.MDB"));
        f.pf.userSettings().setOdbcDbq(QStringLiteral("vio"), QStringLiteral("C:\\CO\\TRN_PROG\\Vio.MDB"));
        {
            // In the companion, `Sokak` holds the key of the linked person, and an empty value
            // means no link. The holder (key 1) and the guest (key 5) are unlinked and must
            // survive. The counter is set to 5, so the first person saved gets member 6 and the
            // second member 7.
            auto vio = db::Connection::open(vioFile, db::OpenMode::Create);
            db::schema::createCompanion(*vio);
            vio->exec(QStringLiteral(
                "INSERT INTO C_MUSTERI (Musteri_Key, Vergi_Numarasi, Ad_Soyad) VALUES (1, '', 'SAYAÇ')"));
            vio->exec(
                QStringLiteral("INSERT INTO C_MUSTERI (Musteri_Key, Vergi_Numarasi, Ad_Soyad, Sokak) "
                               "VALUES (5, '999', 'MİSAFİR', '')"));
            vio->exec(QStringLiteral("INSERT INTO C_UYEKULLANICI (Durum_Key, Durum) VALUES (1, '-'), (3, 'ÜYE')"));
            vio->exec(
                QStringLiteral("INSERT INTO C_UYELIKTURU (Durum_Key, Durum, Tip1, Tip2) VALUES (1, 'YILLIK', '', '')"));
            vio->exec(QStringLiteral("UPDATE C_SAYI SET sayi = 5"));
        }
        // Saves a person in the club and carries it over to the companion. It returns the person's
        // key, or -1 if the transfer fails, which makes the comparisons of keys below fail as
        // well.
        auto save = [&](const QString& name) {
            const qint64 key = test::addPerson(c, {{QStringLiteral("Adi"), name}, {QStringLiteral("Ad_Soyad"), name}});
            return person::AktarmaVio(f.pf.context(), key, {{QStringLiteral("Ad_Soyad"), name}}) ? key : qint64(-1);
        };
        QCOMPARE(save(QStringLiteral("ESKİ BİR")), 1);
        QCOMPARE(save(QStringLiteral("ESKİ İKİ")), 2);
        const QString copy = f.pf.drive(u'D') + QStringLiteral("/copy.mdb");
        // The archive's state is fixed here, with persons 1 and 2. The two saved afterwards get
        // keys 3 and 4 and exist only in the lost period.
        c.copyTo(copy);
        const QString vud = f.onDrive(u'D', text::kArchive);
        QVERIFY(archive::packFile(vud, text::kCopy, copy).ok);
        QFile::remove(copy);
        const qint64 lost = save(QStringLiteral("KAYIP ÜÇ"));
        const qint64 sold = save(QStringLiteral("KAYIP DÖRT"));
        QCOMPARE(lost, 3);
        qint64 soldMember = 0;
        {
            auto vio = db::Connection::open(vioFile);
            // The member's own key differs from the person's key, so it has to be looked up
            // through the link.
            soldMember = vio->scalar(QStringLiteral("SELECT Musteri_Key FROM C_MUSTERI WHERE Sokak = ?"),
                                     {QString::number(sold)})
                             .toLongLong();
            QVERIFY(soldMember > 5);
            // This sales row is the one difference between the two lost members: the member of
            // person 3 is to be deleted, that of person 4 kept with its link emptied.
            vio->exec(QStringLiteral("INSERT INTO C_SATIS (Satis_Key, Musteri_Key) VALUES (1, ?)"), {soldMember});
        }

        if (admin) {
            const QString file = c.path();
            // The connection is closed so that the child process has the file to itself, and
            // reopened only once that process has ended.
            c.close();
            QProcess p;
            p.start(QStringLiteral(ZEP_ADMIN), {QStringLiteral("restore"), vud, file});
            QVERIFY(p.waitForStarted(30000));
            // "E" is the yes to the command's question. Closing the write channel ends the input,
            // so a further read would not wait for ever.
            p.write("E\n");
            p.closeWriteChannel();
            QVERIFY(p.waitForFinished(60000));
            QCOMPARE(p.exitCode(), 0);
            c.reopen();
            // Stands in for the next login. The result of 0 is checked together with the empty
            // C_VIO_BEKLEYEN table below.
            QCOMPARE(person::replayPendingCompanion(f.pf.context(), c), 0);
        } else {
            Backup b(f.pf.context(), c);
            b.open();
            b.chooseDrive(u'D');
            f.pf.prompts().answer(true);
            QVERIFY(b.restore());
        }
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), 2);
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_VIO_BEKLEYEN")), 0);
        // Opens the companion anew at each call, so it sees what is in the file at that moment. A
        // line has the form key|linked person|name.
        auto members = [&] {
            auto vio = db::Connection::open(vioFile, db::OpenMode::ReadOnly);
            QStringList out;
            for (const QSqlRecord& r :
                 vio->rows(QStringLiteral("SELECT Musteri_Key, Sokak, Ad_Soyad FROM C_MUSTERI ORDER BY Musteri_Key")))
                out << QStringLiteral("%1|%2|%3")
                           .arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
            return out;
        };
        // The holder, the guest, the two persons of the backup, and the member
        // with sales rows, no longer linked to any person.
        QCOMPARE(members(),
                 (QStringList{QStringLiteral("1||SAYAÇ"), QStringLiteral("5||MİSAFİR"), QStringLiteral("6|1|ESKİ BİR"),
                              QStringLiteral("7|2|ESKİ İKİ"), QStringLiteral("%1||KAYIP DÖRT").arg(soldMember)}));

        // The next person saved takes key 3 again and gets a member of its own.
        const qint64 next = save(QStringLiteral("YENİ ÜÇ"));
        // The restored club goes on counting after person 2, so key 3 is given out a second time.
        // A member still linked to 3 would now be taken for this person's.
        QCOMPARE(next, lost);
        const QStringList after = members();
        QCOMPARE(after.size(), 6);
        QVERIFY2(after.last().endsWith(QStringLiteral("|3|YENİ ÜÇ")), qPrintable(after.join(u',')));
        // The new member's key must lie above that of the kept one, so the sales row cannot come
        // to point at somebody else.
        QVERIFY2(after.last().section(u'|', 0, 0).toLongLong() > soldMember, qPrintable(after.join(u',')));
        QVERIFY(after.contains(QStringLiteral("%1||KAYIP DÖRT").arg(soldMember)));
    }

    // A restore after a crash: the club database has the journal of a
    // transaction that was cut off. The engine rolls it back (once it has
    // verified) before the copy of the current database is kept, so the
    // dated copy opens whole with what was committed, and nothing of the
    // journal is left beside the restored file, whose next opening finds the
    // backup's rows exactly. By the program's restore and by "zepadmin restore".
    void restoreAfterACrash_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::newRow("Geri Yükle") << false;
        QTest::newRow("zepadmin restore") << true;
    }
    void restoreAfterACrash()
    {
        QFETCH(bool, admin);
        test::BackupFolder f;
        db::Connection& c = *f.club;
        // Three groups of persons follow: 20 that are in the archive, 30 committed after it, and
        // 300 that are never committed. The restored file must hold the first group, and the dated
        // copy the first two, 50 persons.
        for (int i = 0; i < 20; ++i)
            test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("YEDEKTE%1").arg(i)}});
        const QString copy = f.pf.drive(u'D') + QStringLiteral("/copy.mdb");
        c.copyTo(copy);
        const QStringList atBackup = test::personRows(c);
        const QString vud = f.onDrive(u'D', text::kArchive);
        QVERIFY(archive::packFile(vud, text::kCopy, copy).ok);
        QFile::remove(copy);
        for (int i = 0; i < 30; ++i)
            test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("SONRADAN%1").arg(i)}});
        const qint64 committed = c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI"));

        // The club database as a crash leaves it: a transaction half in the
        // file (a small page cache spills it), the pages it replaced in the journal.
        const QString folder = f.pf.drive(u'D') + QStringLiteral("/kaza");
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/PLT.MDB");
        {
            // With room for only five pages, the engine has to write changed pages to the file
            // before the commit, which is what leaves it half altered.
            c.exec(QStringLiteral("PRAGMA cache_size = 5"));
            db::Transaction tx(c);
            for (int i = 0; i < 300; ++i)
                test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("YARIM%1").arg(i)},
                                    {QStringLiteral("Adres"), QString(300, QChar(u'Y'))}});
            // Changes every row, including the committed ones. Without the journal, the copied
            // file could not give back their old addresses.
            c.exec(QStringLiteral("UPDATE C_MUSTERI SET Adres = 'YARIM GÜNCELLEME'"));
            const QString journal = c.path() + QStringLiteral("-journal");
            // An empty journal would mean that there is nothing to roll back, and the case would
            // not be tested.
            QVERIFY(QFileInfo(journal).size() > 0);
            // Both files must be copied while the transaction is still open, as the journal is of
            // use only until it ends. The copy of the journal needs the new file's name plus
            // "-journal", because that is how SQLite finds it.
            QVERIFY(test::writeFile(file, test::readAll(c.path())));
            QVERIFY(test::writeFile(file + QStringLiteral("-journal"), test::readAll(journal)));
        }

        QString kept;
        if (admin) {
            QProcess p;
            p.start(QStringLiteral(ZEP_ADMIN), {QStringLiteral("restore"), vud, file});
            QVERIFY(p.waitForStarted(30000));
            p.write("E\n");
            p.closeWriteChannel();
            QVERIFY(p.waitForFinished(60000));
            QCOMPARE(p.exitCode(), 0);
            // The command runs in its own process and takes the time itself, so the copy is found
            // by pattern and not by a fixed name.
            const QStringList dated = QDir(folder).entryList({QStringLiteral("PLT_*.MDB")}, QDir::Files, QDir::Name);
            QCOMPARE(dated.size(), 1);
            kept = folder + u'/' + dated.first();
        } else {
            // Without a connection, `Restore` works from the path alone. That is needed here,
            // since opening the file beforehand would already roll the journal back.
            backup::Restore r(f.pf.clock(), nullptr, file);
            QVERIFY(r.prepare(vud));
            QCOMPARE(r.apply(), QString());
            kept = r.keptCopy();
        }
        // Nothing of the old journal beside the restored file or its copy.
        QVERIFY(!QFile::exists(file + QStringLiteral("-journal")));
        // The folder is listed before the databases are opened below, so the list shows what the
        // restore itself left. The ".denetim" file is taken out if present, and then just the
        // database and its dated copy may remain.
        QStringList left = QDir(folder).entryList(QDir::Files, QDir::Name);
        left.removeAll(QStringLiteral("PLT.MDB.denetim"));
        QCOMPARE(left, (QStringList{QStringLiteral("PLT.MDB"), QFileInfo(kept).fileName()}));
        {
            auto back = db::Connection::open(file);
            QCOMPARE(back->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
            QCOMPARE(test::personRows(*back), atBackup);
        }
        // The dated copy opens whole, with what was committed before the crash.
        auto old = db::Connection::open(kept);
        QCOMPARE(old->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(old->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), committed);
        // Looks for both traces of the cut-off transaction: the overwritten addresses of old rows
        // and the rows it had inserted.
        QCOMPARE(old->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Adres = 'YARIM GÜNCELLEME' "
                                           "OR Adi LIKE 'YARIM%'")),
                 0);
    }

    // "zepadmin restore ARCHIVE FILE": the same checks, the answer read from
    // the terminal.
    void adminCommandRestores_data()
    {
        QTest::addColumn<bool>("hostile");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("restored");
        QTest::newRow("yes") << false << QByteArray("E\n") << true;
        QTest::newRow("no") << false << QByteArray("H\n") << false;
        // The answer is yes here too, so only the check of the archive can stop the restore.
        QTest::newRow("hostile") << true << QByteArray("E\n") << false;
    }
    void adminCommandRestores()
    {
        QFETCH(bool, hostile);
        QFETCH(QByteArray, answer);
        QFETCH(bool, restored);
        test::BackupFolder f;
        db::Connection& c = *f.club;
        const QString copy = f.pf.drive(u'D') + QStringLiteral("/copy.mdb");
        c.copyTo(copy);
        if (hostile) {
            auto w = db::Connection::open(copy);
            // The data stays good. The view alone, an object that the program's schema does not
            // have, must be enough for a refusal.
            w->exec(QStringLiteral("CREATE VIEW V_KOTU AS SELECT 1"));
        }
        const QStringList atBackup = test::personRows(c);
        const QString vud = f.onDrive(u'D', text::kArchive);
        QVERIFY(archive::packFile(vud, text::kCopy, copy).ok);
        // Added after packing, so the file to be restored has one row more than the archive and a
        // restore that did nothing would be noticed.
        test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("SONRADAN")}});
        // A club database that no connection holds open, as the command finds it.
        const QString file = f.pf.drive(u'D') + QStringLiteral("/PLT.MDB");
        c.copyTo(file);
        const QByteArray before = test::readAll(file);

        QProcess admin;
        admin.start(QStringLiteral(ZEP_ADMIN), {QStringLiteral("restore"), vud, file});
        QVERIFY(admin.waitForStarted(30000));
        admin.write(answer);
        admin.closeWriteChannel();
        QVERIFY(admin.waitForFinished(60000));
        // A declined and a refused restore both end with exit code 1, and in both cases the file
        // must be unchanged to the byte.
        QCOMPARE(admin.exitCode(), restored ? 0 : 1);
        if (!restored) {
            QCOMPARE(test::readAll(file), before);
            return;
        }
        auto back = db::Connection::open(file, db::OpenMode::ReadOnly);
        QCOMPARE(test::personRows(*back), atBackup);
        // The command must name the club, so that the person at the terminal can tell whose backup
        // is about to be put in.
        QVERIFY(
            QString::fromUtf8(admin.readAllStandardOutput()).contains(QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ")));
    }
};

ZEP_TEST(RestoreTest)
#include "tst_restore.moc"
