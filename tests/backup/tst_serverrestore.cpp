// The backup window on an office's server registry: the archive holds the
// server's rows as a file, and a restore puts them back into the server in
// one transaction after keeping what the server held as a dated file.
#include "backup/backup.h"
#include "backup/texts.h"
#include "backupfixture.h"
#include "support/files.h"
#include "support/testmain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace zep;
using backup::Backup;
namespace text = backup::text;

namespace {

// 25 persons, backed up on drive D; then work the restore undoes.
struct Backed {
    test::BackupFolder f;
    QStringList atBackup, later;
    qint64 persons = 0;
    Backed()
    {
        db::Connection& c = *f.club;
        for (int i = 0; i < 25; ++i)
            test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("SPORCU%1").arg(i)},
                                {QStringLiteral("E63"), QStringLiteral("s%1@ornek.tr").arg(i)}});
        atBackup = test::personRows(c);
        persons = c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI"));
    }
    bool backUp()
    {
        Backup b(f.pf.context(), *f.club);
        b.open();
        b.chooseDrive(u'D');
        return test::runBackup(b);
    }
    void changeLater()
    {
        db::Connection& c = *f.club;
        test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("SONRADAN")}});
        c.exec(QStringLiteral("DELETE FROM C_MUSTERI WHERE Adi = 'SPORCU3'"));
        c.exec(QStringLiteral("UPDATE C_MUSTERI SET E63 = 'degisti' WHERE Adi = 'SPORCU7'"));
        later = test::personRows(c);
    }
    bool restore()
    {
        Backup b(f.pf.context(), *f.club);
        b.open();
        b.chooseDrive(u'D');
        f.pf.prompts().answer(true);
        return b.restore();
    }
    // The dated copies of the server's registry a restore kept.
    QStringList kept()
    {
        const QString folder = f.pf.context().host(f.pf.context().dataFolder());
        QStringList out;
        for (const QString& name : QDir(folder).entryList({QStringLiteral("PLT_*.MDB")}, QDir::Files))
            out << QDir(folder).filePath(name);
        return out;
    }
};

}  // namespace

class ServerRestoreTest : public QObject {
    Q_OBJECT
private slots:
    void backupComesBackIntoTheServer()
    {
        Backed t;
        db::Connection& c = *t.f.club;
        QVERIFY(c.onServer());
        QVERIFY(t.backUp());
        // The archive's database is a file of the same rows.
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("copy.mdb"));
        QVERIFY(test::unpack(t.f.onDrive(u'D', text::kArchive), text::kCopy, copy));
        {
            auto file = db::Connection::open(copy, db::OpenMode::ReadOnly);
            QVERIFY(!file->onServer());
            QCOMPARE(test::personRows(*file), t.atBackup);
        }
        t.changeLater();
        QVERIFY(t.later != t.atBackup);

        QVERIFY(t.restore());
        QCOMPARE(t.f.pf.prompts().lastText(), text::kRestored);
        QCOMPARE(test::personRows(c), t.atBackup);
        // What the server held before is kept as a dated file.
        const QStringList kept = t.kept();
        QCOMPARE(kept.size(), 1);
        {
            auto old = db::Connection::open(kept.first(), db::OpenMode::ReadOnly);
            QCOMPARE(test::personRows(*old), t.later);
        }
        // The server's keys go on above every restored one.
        const qint64 highest = c.scalar(QStringLiteral("SELECT max(Musteri_Key) FROM C_MUSTERI")).toLongLong();
        const qint64 added = test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("YENİ")}});
        QVERIFY(added > highest);
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), t.persons + 1);
    }

    // A restore the server refuses halfway through the persons leaves the
    // registry as it was before the restore, and says so.
    void refusedHalfwayChangesNothing()
    {
        Backed t;
        db::Connection& c = *t.f.club;
        QVERIFY(t.backUp());
        t.changeLater();
        test::refuse(c, QStringLiteral("refuse"), QStringLiteral("BEFORE INSERT ON C_MUSTERI"),
                     QStringLiteral("disk dolu"), QStringLiteral("NEW.Adi = 'SPORCU20'"));
        QVERIFY(!t.restore());
        QCOMPARE(t.f.pf.prompts().lastKind(), MessageKind::Error);
        QVERIFY2(t.f.pf.prompts().lastText().startsWith(text::kRestoreFailed), qPrintable(t.f.pf.prompts().lastText()));
        QVERIFY(t.f.pf.prompts().lastText().contains(QStringLiteral("disk dolu")));
        QCOMPARE(c.transactionDepth(), 0);
        QCOMPARE(test::personRows(c), t.later);
        test::unrefuse(c, QStringLiteral("refuse"), QStringLiteral("C_MUSTERI"));
        // The same backup goes in once the fault is gone.
        QVERIFY(t.restore());
        QCOMPARE(test::personRows(c), t.atBackup);
    }
};

ZEP_TEST_SERVER(ServerRestoreTest)
#include "tst_serverrestore.moc"
