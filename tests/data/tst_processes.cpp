// Several programs on one registry, each a process of its own: a program
// writing while another starts, opens in a loop while another saves, a crash
// whose journal is damaged, a stop between a bring-back's commit and its
// photo.
#include "data/db.h"
#include "list/recyclebin.h"
#include "login/login.h"
#include "person/personfixture.h"
#include "person/save.h"
#include "processfixture.h"
#include "support/files.h"
#include "support/testmain.h"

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
    // failing disk leaves it) is not replayed: the file and the journal stay
    // byte for byte, copies of both are kept aside and the opening says so.
    // The same journal whole is rolled back and the file opens with what was
    // committed.
    void hotJournalIsReplayedOnlyWhole_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("whole") << false;
        QTest::newRow("4 KB zeroed") << true;
    }
    void hotJournalIsReplayedOnlyWhole()
    {
        QFETCH(bool, damaged);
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
        if (damaged) {
            // In the middle of the records of the segment with the most of
            // them, as its header counts them (the engine made them whole
            // before it wrote any page of theirs into the file).
            const qint64 sector = get32(j, 20);
            const qint64 record = qint64(get32(j, 24)) + 8;
            qint64 at = 0;
            quint32 most = 0;
            for (qint64 header = 0; header + 28 <= j.size();) {
                const quint32 records = get32(j, int(header) + 8);
                if (records > most) {
                    most = records;
                    at = header + sector + record * (records / 2);
                }
                const qint64 end = header + sector + record * records;
                header = ((end - 1) / sector + 1) * sector;
                if (records == 0 || header + 28 > j.size() || get32(j, int(header)) != get32(j, 0))
                    break;
            }
            QVERIFY(most > 2);
            QVERIFY(at + 4096 <= j.size());
            j.replace(int(at), 4096, QByteArray(4096, '\0'));
            QFile f(journal);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(j);
        }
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
};

ZEP_TEST(ProcessesTest)
#include "tst_processes.moc"
