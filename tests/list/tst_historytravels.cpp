/*
 * Records one change in a person's history, then sends the club database out in two ways and opens
 * what arrives. The backup must still hold the change. The exam package must hold the person but
 * no trace of the change, neither as a row nor as bytes in the file.
 */
#include "backup/backup.h"
#include "data/archive.h"
#include "exam/package.h"
#include "person/history.h"
#include "support/files.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zep;

namespace {

// A club database whose person has a change in its history, with a value
// that shows nowhere else in the file.
struct Changed {
    // The order of these members matters: the connection comes from the folder, and the person is
    // added through the connection.
    test::ProgramFolder pf;
    db::Connection& c = pf.createClubDatabase();
    qint64 key = test::addPerson(c, {{"Adi", "ALİ"}, {"Soyadi", "YILMAZ"}, {"E62", "0532 123 45 67"}});
    // Differs from the phone number now stored with the person, so finding it in a file can only
    // mean that history went along. Plain ASCII, so the same bytes can be searched for in the raw
    // file.
    static QByteArray oldValue() { return QByteArrayLiteral("ESKI-DEGER-4471"); }
    Changed()
    {
        db::Transaction tx(c);
        person::history::record(
            pf.context(), c, key, person::history::kEdited,
            {{QStringLiteral("E62"), QString::fromLatin1(oldValue()), QStringLiteral("0532 123 45 67")}}, {});
        tx.commit();
    }
};

}  // namespace

// The history stays with the club: its backups carry it, the exam package
// that goes to the federation carries none of it.
class HistoryTravelsTest : public QObject {
    Q_OBJECT
private slots:
    void backupCarriesTheHistory()
    {
        Changed s;
        backup::Backup b(s.pf.context(), s.c);
        b.open();
        b.chooseDrive(u'D');
        // Connected before save(), or a quick finish would be missed.
        QSignalSpy done(&b, &backup::Backup::finished);
        b.save();
        // Waits only while the work is still running; after the end no further signal would come
        // and the wait would time out.
        if (b.busy())
            QVERIFY(done.wait(30000));
        QVERIFY(b.archiveWritten());
        QTemporaryDir out;
        const QString unpacked = out.filePath(QStringLiteral("Backup.mdb"));
        QVERIFY(test::unpack(s.pf.drive(u'D') + QStringLiteral("/Vud.zip"), QStringLiteral("Backup.mdb"), unpacked));
        auto copy = db::Connection::open(unpacked, db::OpenMode::ReadOnly);
        const QList<person::Change> h = person::history::of(*copy, s.key);
        QCOMPARE(h.size(), 1);
        QCOMPARE(h.first().fields.first().before.toString(), QString::fromLatin1(Changed::oldValue()));
    }

    void examPackageCarriesNone()
    {
        Changed s;
        QTemporaryDir out;
        exam::PackageJob job;
        job.clubHost = s.pf.programFile(QStringLiteral("PLT.MDB"));
        job.copyHost = out.filePath(QStringLiteral("BG1.mdb"));
        job.archiveHost = out.filePath(QStringLiteral("F1.zip"));
        job.entries = {archive::Entry{QStringLiteral("BG1.mdb"), job.copyHost}};
        exam::PackageWriter writer;
        QSignalSpy ended(&writer, &exam::PackageWriter::ended);
        writer.start(job);
        // Blocks until the writer is done, so the archive is complete before it is unpacked.
        writer.wait();
        QCOMPARE(ended.size(), 1);
        QVERIFY(ended.first().first().toBool());
        const QString unpacked = out.filePath(QStringLiteral("unpacked.mdb"));
        QVERIFY(test::unpack(job.archiveHost, QStringLiteral("BG1.mdb"), unpacked));
        {
            auto copy = db::Connection::open(unpacked, db::OpenMode::ReadOnly);
            // The table itself stays in the package and only its rows are gone, while the person's
            // own row is kept.
            QVERIFY(copy->hasTable(person::history::kTable));
            QCOMPARE(copy->count(QStringLiteral("SELECT count(*) FROM C_DEGISIKLIK")), 0);
            QCOMPARE(copy->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), 1);
        }
        // Nor is anything of it left in the file's free pages.
        QVERIFY(!test::readAll(unpacked).contains(Changed::oldValue()));
        // The rows were removed from the copy alone; the club's own database keeps its history.
        QCOMPARE(s.c.count(QStringLiteral("SELECT count(*) FROM C_DEGISIKLIK")), 1);
    }
};

ZEP_TEST(HistoryTravelsTest)
#include "tst_historytravels.moc"
