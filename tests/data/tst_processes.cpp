// Several programs on one registry, each a process of its own: a program
// writing while another starts, opens in a loop while another saves, a crash
// whose journal is damaged, a stop between a bring-back's commit and its
// photo.
#include "backup/restore.h"
#include "data/db.h"
#include "list/recyclebin.h"
#include "list/removal.h"
#include "login/login.h"
#include "person/personfixture.h"
#include "person/save.h"
#include "processfixture.h"
#include "support/files.h"
#include "support/testmain.h"

#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>
#include <csignal>

using namespace zep;
using test::Driver;

namespace {

quint64 inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A kill that lands between the making of a lock file and the writing of
// its holder into it leaves the file empty; a program started again takes it
// over once it is a second old. The programs here start again at once: the
// file is made that old instead of waited for.
void ageEmptyLocks(const QString& folder)
{
    for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("*.kilit")}, QDir::Files | QDir::Hidden))
        if (f.size() == 0) {
            QFile lock(f.filePath());
            if (lock.open(QIODevice::ReadWrite))
                lock.setFileTime(QDateTime::currentDateTime().addSecs(-5), QFileDevice::FileModificationTime);
        }
}

quint32 get32(const QByteArray& b, int at)
{
    return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) | (quint32(quint8(b[at + 2])) << 8) |
           quint8(b[at + 3]);
}

}  // namespace

class ProcessesTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { db::setBusyTimeout(5000); }

    // Another program holds a write transaction (its row written, its
    // journal beside the file; spilled: some of its pages written into the
    // file already, the file's exclusive lock held) past the busy wait while
    // the program opens. The journal is left alone: nothing is copied,
    // renamed or put back, the opening says which program is writing, and
    // the other program's commit survives in the same file.
    void liveJournalOfAnotherProgramIsLeftAlone_data()
    {
        QTest::addColumn<bool>("spill");
        QTest::newRow("row written") << false;
        QTest::newRow("pages in the file") << true;
    }
    void liveJournalOfAnotherProgramIsLeftAlone()
    {
        QFETCH(bool, spill);
        test::ProgramFolder pf;
        test::prepareRegistry(pf, 300);
        const QString file = pf.programFile(QStringLiteral("PLT.MDB"));
        const quint64 inode = inodeOf(file);
        QStringList args{QStringLiteral("hold"), file};
        if (spill)
            args << QStringLiteral("spill");
        Driver other(pf, args);
        QVERIFY(other.started());
        QVERIFY(other.waitFor(QStringLiteral("holding")));
        QVERIFY(QFileInfo(file + QStringLiteral("-journal")).size() > 0);
        const QStringList before = test::filesIn(pf.programFile(QString()));

        db::setBusyTimeout(300);
        login::Login l(pf.context());
        QCOMPARE(l.open(), login::Login::Opened::Unusable);
        const QString text = pf.prompts().lastText();
        QVERIFY2(text.contains(QStringLiteral("süreç %1)").arg(other.pid())), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("yazmak için kilitlemiş")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("bozuk")), qPrintable(text));
        // Only the note of the file's clean check is new.
        QStringList now = test::filesIn(pf.programFile(QString()));
        now.removeAll(QStringLiteral("PLT.MDB.denetim"));
        QCOMPARE(now, before);
        QCOMPARE(inodeOf(file), inode);

        other.send("commit\n");
        QVERIFY(other.waitFor(QStringLiteral("committed")));
        QVERIFY(other.finish());
        db::setBusyTimeout(5000);
        login::Login again(pf.context());
        QCOMPARE(again.open(), login::Login::Opened::Ready);
        QCOMPARE(again.connection()->count(QStringLiteral("SELECT count(*) FROM C_TURNUVA WHERE Turnuva_Key = 777")),
                 1);
        if (spill)
            QCOMPARE(again.connection()->count(
                         QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Adres LIKE 'BAŞKA PROGRAMIN ADRESİ %'")),
                     300);
        QCOMPARE(inodeOf(file), inode);
    }

    // A save waits for another program that only reads (its read keeps the
    // commit from finishing); when the wait runs out, the message names that
    // program as reading, not as writing, and nothing of the save stays.
    void aReaderIsNamedAsReading()
    {
        test::ProgramFolder pf;
        test::prepareRegistry(pf, 1);
        const QString file = pf.programFile(QStringLiteral("PLT.MDB"));
        Driver reader(pf, {QStringLiteral("read"), file});
        QVERIFY(reader.started());
        QVERIFY(reader.waitFor(QStringLiteral("reading")));
        db::setBusyTimeout(300);
        auto c = db::Connection::open(file);
        person::FormState s = test::regionPerson();
        test::RecordingView view;
        QVERIFY(!person::savePerson(pf.context(), *c, s, view));
        const QString text = pf.prompts().lastText();
        QVERIFY2(text.contains(QStringLiteral("süreç %1) o sırada okuyor").arg(reader.pid())), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("yazmak için kilitlemiş")), qPrintable(text));
        reader.send("\n");
        QVERIFY(reader.waitFor(QStringLiteral("done")));
        QCOMPARE(c->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), 1);
        QVERIFY(person::savePerson(pf.context(), *c, s, view));
    }

    // Opens in a loop (the login's checks and a search) while two other
    // programs save and delete into the bin and back: every opening is the
    // file's, none calls it damaged, and afterwards every confirmed save and
    // deletion is there.
    void opensWhileOthersWrite()
    {
        test::ProgramFolder pf;
        const int seeds = 12;
        test::prepareRegistry(pf, seeds);
        Driver saver(pf, {QStringLiteral("save"), QStringLiteral("YAZAN")});
        Driver binner(pf, {QStringLiteral("bin"), QStringLiteral("7")});
        QVERIFY(saver.started());
        QVERIFY(binner.started());
        QVERIFY(saver.waitFor(QStringLiteral("saved")));
        QVERIFY(binner.waitFor(QStringLiteral("deleted")));
        for (int n = 0; n < 15; ++n) {
            pf.prompts().clear();
            login::Login l(pf.context());
            const login::Login::Opened opened = l.open();
            QVERIFY2(opened == login::Login::Opened::Ready, qPrintable(pf.prompts().lastText()));
            QVERIFY(l.connection()->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")) > 0);
            // The others go on meanwhile: each opening sees a later state.
            QVERIFY(saver.waitFor(QStringLiteral("saved")));
        }
        QVERIFY(saver.stop());
        QVERIFY(binner.stop());
        test::Confirmed confirmed;
        confirmed.add(saver.lines());
        confirmed.add(binner.lines());
        QVERIFY(confirmed.saved.size() >= 15);
        QVERIFY(!confirmed.inBin.isEmpty());
        QCOMPARE(confirmed.refusals, QStringList());
        test::verifyRegistry(pf, confirmed, seeds);
    }

    // A crash's journal whose records do not verify (4 KB of it zeroed, as a
    // failing disk leaves it; cut short within a segment's records, or
    // within its header, which the engine would drop unread) is not
    // replayed: the file and the journal stay byte for byte, copies of both
    // are kept aside and the opening says so. The same journal whole is
    // rolled back and the file opens with what was committed.
    void hotJournalIsReplayedOnlyWhole_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("whole") << QString();
        QTest::newRow("4 KB zeroed") << QStringLiteral("zeroed");
        QTest::newRow("cut within its records") << QStringLiteral("cut");
        QTest::newRow("cut within its header") << QStringLiteral("header");
    }
    void hotJournalIsReplayedOnlyWhole()
    {
        QFETCH(QString, damage);
        const bool damaged = !damage.isEmpty();
        test::ProgramFolder pf;
        test::prepareRegistry(pf, 300);
        const QString file = pf.programFile(QStringLiteral("PLT.MDB"));
        const QString journal = file + QStringLiteral("-journal");
        {
            Driver crash(pf, {QStringLiteral("crash"), file});
            QVERIFY(crash.started());
            QVERIFY(crash.waitFor(QStringLiteral("spilled")));
            crash.kill();
            QCOMPARE(crash.exitStatus(), QProcess::CrashExit);
        }
        QByteArray j = readAll(journal);
        QVERIFY(j.size() > 8192);
        // The middle of the records of the segment with the most of them, as
        // its header counts them (the engine made them whole before it wrote
        // any page of theirs into the file).
        const qint64 sector = get32(j, 20);
        const qint64 record = qint64(get32(j, 24)) + 8;
        qint64 middle = 0;
        quint32 most = 0;
        for (qint64 header = 0; header + 28 <= j.size();) {
            const quint32 records = get32(j, int(header) + 8);
            if (records > most) {
                most = records;
                middle = header + sector + record * (records / 2);
            }
            const qint64 end = header + sector + record * records;
            header = ((end - 1) / sector + 1) * sector;
            if (records == 0 || header + 28 > j.size() || get32(j, int(header)) != get32(j, 0))
                break;
        }
        QVERIFY(most > 2);
        QVERIFY(middle + 4096 <= j.size());
        if (damage == QLatin1String("zeroed"))
            j.replace(int(middle), 4096, QByteArray(4096, '\0'));
        else if (damage == QLatin1String("cut"))
            j.truncate(int(middle) + 100);
        else if (damage == QLatin1String("header"))
            j.truncate(20);
        if (damaged)
            QVERIFY(test::writeFile(journal, j));
        const QByteArray fileBefore = readAll(file);

        pf.prompts().clear();
        login::Login l(pf.context());
        if (!damaged) {
            QCOMPARE(l.open(), login::Login::Opened::Ready);
            QVERIFY(!QFile::exists(journal));
            QCOMPARE(l.connection()->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Adi = 'YARIM'")), 0);
            QCOMPARE(l.connection()->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), 300);
            QVERIFY(!QFile::exists(file + QStringLiteral(".geri-almadan-once")));
            return;
        }
        QCOMPARE(l.open(), login::Login::Opened::Unusable);
        const QString text = pf.prompts().lastText();
        QVERIFY2(text.contains(QStringLiteral("günlük bozuk")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("olduğu gibi bırakıldı")), qPrintable(text));
        QVERIFY(readAll(file) == fileBefore);
        QVERIFY(readAll(journal) == j);
        QVERIFY(readAll(file + QStringLiteral(".geri-almadan-once")) == fileBefore);
        QVERIFY(readAll(journal + QStringLiteral(".geri-almadan-once")) == j);
        // Asked again, the same answer, and still nothing written.
        login::Login again(pf.context());
        QCOMPARE(again.open(), login::Login::Opened::Unusable);
        QVERIFY(readAll(file) == fileBefore);
    }

    // A bring-back stopped dead between the commit of its rows and the move
    // of the photo: the next opening finishes the move, and the photo is
    // there, whole, with nothing left over.
    void photoOfABringBackStoppedAfterItsCommit()
    {
        test::ProgramFolder pf;
        test::prepareRegistry(pf, 2);
        const qint64 key = 2;
        qint64 id = 0;
        {
            login::Login l(pf.context());
            QCOMPARE(l.open(), login::Login::Opened::Ready);
            db::Connection& c = *l.connection();
            list::RecycleBin bin(pf.context(), c);
            db::Transaction tx(c);
            bin.keep(key, pf.programFile(QStringLiteral("R%1.jpg").arg(key)));
            c.exec(QStringLiteral("DELETE FROM C_MUSTERI WHERE Musteri_Key = ?"), {key});
            tx.commit();
            bin.afterDeletion(key, pf.programFile(QStringLiteral("R%1.jpg").arg(key)));
            id = bin.list().value(0).id;
        }
        QVERIFY(id > 0);
        QVERIFY(!QFile::exists(pf.programFile(QStringLiteral("R2.jpg"))));
        {
            Driver restore(pf, {QStringLiteral("restore-stop"), QString::number(id)});
            QVERIFY(restore.started());
            QVERIFY(restore.waitFor(QStringLiteral("committed")));
            QVERIFY(restore.finish());
            QCOMPARE(restore.exitStatus(), QProcess::CrashExit);
        }
        login::Login l(pf.context());
        QCOMPARE(l.open(), login::Login::Opened::Ready);
        db::Connection& c = *l.connection();
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Musteri_Key = ?"), {key}), 1);
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_SILINEN")), 0);
        QVERIFY(readAll(pf.programFile(QStringLiteral("R2.jpg"))) == test::seedPhoto(key));
        QVERIFY(!QFile::exists(pf.programFile(QStringLiteral("R2.jpg.part"))));
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_FOTO_BEKLEYEN")), 0);
    }

    // A bring-back stopped dead after its commit leaves the photo and the
    // companion's member in its notes until an opening carries them out. A
    // desk that was open all along may delete the person again before that:
    // the bin then keeps the photo and the member from the notes, and the
    // next bring-back puts both back.
    void aDeletionBeforeACutOffBringBackIsFinishedKeepsItsPhotoAndMember()
    {
        test::ProgramFolder pf;
        test::prepareRegistry(pf, 2);
        const qint64 key = 2;
        login::Login desk(pf.context());
        QCOMPARE(desk.open(), login::Login::Opened::Ready);
        db::Connection& c = *desk.connection();
        auto deleteIntoBin = [&] {
            QStringList photos;
            db::Transaction tx(c);
            list::removeIntoBin(pf.context(), c, pf.context().dataFolder(), {key}, photos);
            tx.commit();
            list::finishRemoval(pf.context(), c, {key}, photos);
            return list::RecycleBin(pf.context(), c).list().value(0).id;
        };
        auto members = [&] {
            auto vio = db::Connection::open(pf.programFile(QStringLiteral("Vio.MDB")), db::OpenMode::ReadOnly);
            return vio->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Sokak = ?"), {QString::number(key)});
        };
        const qint64 first = deleteIntoBin();
        QVERIFY(first > 0);
        QCOMPARE(members(), 0);
        {
            Driver restore(pf, {QStringLiteral("restore-stop"), QString::number(first)});
            QVERIFY(restore.started());
            QVERIFY(restore.waitFor(QStringLiteral("committed")));
            QVERIFY(restore.finish());
            QCOMPARE(restore.exitStatus(), QProcess::CrashExit);
        }
        QVERIFY(!QFile::exists(pf.programFile(QStringLiteral("R2.jpg"))));
        QCOMPARE(members(), 0);

        const qint64 second = deleteIntoBin();
        QVERIFY(second > 0);
        pf.prompts().answer(true);
        QVERIFY(list::RecycleBin(pf.context(), c).restore(second));
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Musteri_Key = ?"), {key}), 1);
        QVERIFY(readAll(pf.programFile(QStringLiteral("R2.jpg"))) == test::seedPhoto(key));
        QCOMPARE(members(), 1);
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_FOTO_BEKLEYEN")), 0);
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_VIO_BEKLEYEN")), 0);
    }

    // Backups and restores of backups killed at random points (the kill
    // lands where it lands; nothing waits on it). After every killed backup
    // a whole backup is still offered, holding the registry; the next whole
    // run leaves nothing of the killed ones. After every killed restore the
    // next opening finds the registry as it was or as the backup holds it,
    // never a mix, a confirmed restore there, and every dated copy of before
    // whole.
    void backupsAndRestoresKilledMidway()
    {
        test::ProgramFolder pf;
        test::prepareRegistry(pf, 200);
        const QString drive = pf.drive(u'D');
        const QString folder = pf.programFile(QString());
        auto wholeRun = [&] {
            Driver backup(pf, {QStringLiteral("backup")});
            QVERIFY(backup.started());
            QVERIFY(backup.waitFor(QStringLiteral("backed up 1")));
            QVERIFY(backup.stop());
        };
        wholeRun();
        QRandomGenerator random(31);
        int kills = 0;
        for (int k = 0; k < 6; ++k) {
            Driver backup(pf, {QStringLiteral("backup")});
            QVERIFY(backup.started());
            QVERIFY(backup.waitFor(QStringLiteral("backing up %1").arg(1 + random.bounded(2))));
            QTest::qWait(int(random.bounded(150)));
            backup.kill();
            ++kills;
            ageEmptyLocks(folder);
            for (const QString& l : backup.lines())
                QVERIFY2(!l.startsWith(QStringLiteral("refused")), qPrintable(l));
            const QList<backup::Restore::OnDrive> whole = backup::Restore::backupsOnDrive(drive);
            QVERIFY(!whole.isEmpty());
            for (const backup::Restore::OnDrive& w : whole)
                QCOMPARE(test::personsInArchive(w.host), 200);
        }
        wholeRun();
        QCOMPARE(test::filesIn(drive).filter(QStringLiteral(".part")), QStringList());
        QCOMPARE(test::filesIn(folder).filter(QStringLiteral(".part")), QStringList());

        auto persons = [&] {
            auto c = db::Connection::open(pf.programFile(QStringLiteral("PLT.MDB")), db::OpenMode::ReadOnly);
            QStringList out;
            for (const QSqlRecord& r :
                 c->rows(QStringLiteral("SELECT Musteri_Key, Ad_Soyad FROM C_MUSTERI ORDER BY 1")))
                out << QString::number(db::integer(r, QStringLiteral("Musteri_Key"))) + u' ' +
                           db::text(r, QStringLiteral("Ad_Soyad"));
            return out;
        };
        const QStringList backedUp = persons();
        int restored = 0;
        for (int k = 0; k < 6; ++k) {
            // The registry moves on from its backup.
            {
                login::Login l(pf.context());
                QCOMPARE(l.open(), login::Login::Opened::Ready);
                db::Connection& c = *l.connection();
                if (c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")) == 200) {
                    db::Transaction tx(c);
                    for (int i = 0; i < 1500; ++i)
                        test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("SONRA%1").arg(i)},
                                            {QStringLiteral("Adres"), QString(200, u'A')}});
                    tx.commit();
                }
            }
            const QStringList before = persons();
            Driver restore(pf, {QStringLiteral("restore-backup")});
            QVERIFY(restore.started());
            QVERIFY(restore.waitFor(QStringLiteral("restoring")));
            QTest::qWait(int(random.bounded(60)));
            restore.kill();
            ++kills;
            ageEmptyLocks(folder);
            const bool confirmed = restore.lines().join(u' ').contains(QStringLiteral("restored"));
            pf.prompts().clear();
            login::Login l(pf.context());
            QVERIFY2(l.open() == login::Login::Opened::Ready, qPrintable(pf.prompts().lastText()));
            const QStringList now = persons();
            QVERIFY2(now == backedUp || (now == before && !confirmed),
                     qPrintable(QStringLiteral("%1 persons after a restore killed midway").arg(now.size())));
            restored += now == backedUp ? 1 : 0;
            for (const QString& n : test::filesIn(folder))
                if (n.startsWith(QStringLiteral("PLT_")))
                    QCOMPARE(test::personsIn(folder + n), qint64(backedUp.size() + 1500));
        }
        qInfo("%d kills, %d of the restores killed had gone through", kills, restored);
    }

    // A restore keeps the database of before under a dated name. Stopped
    // dead while it writes that copy (here: at a file-size limit just above
    // the backup, below the database), it leaves the database as it was and
    // no dated file that is not whole; the next restore goes through and
    // leaves nothing half-written behind either.
    void aRestoreStoppedWhileKeepingTheFileOfBeforeLeavesNoPartialCopy()
    {
        test::ProgramFolder pf;
        test::prepareRegistry(pf, 20);
        const QString file = pf.programFile(QStringLiteral("PLT.MDB"));
        {
            Driver backup(pf, {QStringLiteral("backup")});
            QVERIFY(backup.started());
            QVERIFY(backup.waitFor(QStringLiteral("backed up 1")));
            QVERIFY(backup.stop());
        }
        const qint64 backupSize = QFileInfo(pf.programFile(QStringLiteral("Backup.mdb"))).size();
        QVERIFY(backupSize > 0);
        {
            login::Login l(pf.context());
            QCOMPARE(l.open(), login::Login::Opened::Ready);
            db::Transaction tx(*l.connection());
            for (int i = 0; i < 2000; ++i)
                test::addPerson(*l.connection(), {{QStringLiteral("Adi"), QStringLiteral("SONRA%1").arg(i)},
                                                  {QStringLiteral("Adres"), QString(300, u'A')}});
            tx.commit();
        }
        const qint64 limit = backupSize + 65536;
        QVERIFY(QFileInfo(file).size() > 2 * limit);
        auto datedCopies = [&] {
            QStringList out;
            for (const QString& n : test::filesIn(pf.programFile(QString())))
                if (n.startsWith(QStringLiteral("PLT_")))
                    out << n;
            return out;
        };

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZEP_DRIVER_FILE_LIMIT"), QString::number(limit));
        {
            Driver stopped(pf, {QStringLiteral("restore-backup")}, env);
            QVERIFY(stopped.started());
            QVERIFY(stopped.finish());
            QCOMPARE(stopped.exitStatus(), QProcess::CrashExit);
            QVERIFY(!stopped.lines().join(u' ').contains(QStringLiteral("restored")));
        }
        for (const QString& n : datedCopies())
            QCOMPARE(test::personsIn(pf.programFile(n)), 2020);
        {
            login::Login l(pf.context());
            QCOMPARE(l.open(), login::Login::Opened::Ready);
            QCOMPARE(l.connection()->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), 2020);
        }

        Driver restore(pf, {QStringLiteral("restore-backup")});
        QVERIFY(restore.started());
        QVERIFY(restore.waitFor(QStringLiteral("restored 20")));
        QVERIFY(restore.stop());
        const QStringList copies = datedCopies();
        QCOMPARE(copies.size(), 1);
        QCOMPARE(test::personsIn(pf.programFile(copies.first())), 2020);
        QStringList left = test::filesIn(pf.programFile(QString())).filter(QStringLiteral("PLT.MDB."));
        left.removeAll(QStringLiteral("PLT.MDB.denetim"));
        QCOMPARE(left, QStringList());
    }
};

ZEP_TEST(ProcessesTest)
#include "tst_processes.moc"
