/*
 * Exercises the data layer on real database files: keys handed out by counters, nested
 * transactions, bound values, prefix search, date storage, copies of a live database and the
 * opening of foreign files. Each test makes its own ProgramFolder and works on the connection that
 * createClubDatabase returns, so no test relies on rows left by another. Tests that read reference
 * rows such as the belts in KUSAK call it without the false argument. Many checks come after a
 * closing brace, because the end of a Transaction's scope is part of what is tested.
 */
#include "data/db.h"
#include "data/external.h"
#include "data/keys.h"
#include "data/rows.h"
#include "data/schema.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>

using namespace zep;

namespace {
// An unreadable file gives an empty array. That differs from every real digest, since SHA-256
// yields 32 bytes even for an empty file.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}
}  // namespace

// The inner blocks matter here: a Transaction that leaves its scope without commit() rolls back,
// and a connection or file held in a block is closed before the next step opens the same file.
class AccessTest : public QObject {
    Q_OBJECT
private slots:
    void keysFromCounters()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase(false);
        // A new database's counters are 0: the first person and the first detail row get 1.
        QCOMPARE(db::takeKey(c, db::Counter::Person), 1);
        // The person key taken just before has not moved this counter, so each kind of key counts
        // on its own.
        QCOMPARE(db::takeKey(c, db::Counter::Detail), 1);
        // Two detail rows of different kinds get consecutive keys from one counter.
        db::setCounter(c, db::Counter::Detail, 40);
        {
            // Keys and rows belong to one transaction, so a counter can't be saved without the
            // rows that use its numbers.
            db::Transaction tx(c);
            // The counter stores the last key given, not the next one: with 40 stored, this call
            // gives 41 and the seminar below gets 42.
            const qint64 belt = db::takeKey(c, db::Counter::Detail);
            c.exec(QStringLiteral("INSERT INTO F_KUSAK (Kus_Key, Musteri_Key, Kusak_Key) VALUES (?, 1, 10)"), {belt});
            const qint64 seminar = db::takeKey(c, db::Counter::Detail);
            c.exec(QStringLiteral("INSERT INTO F_SEM (Sem_Key, Musteri_Key, Seminer) VALUES (?, 1, 'X')"), {seminar});
            tx.commit();
            QCOMPARE(belt, 41);
            QCOMPARE(seminar, 42);
        }
        // Read again after the block, this shows that the commit kept the counter at the last key
        // handed out.
        QCOMPARE(db::counterValue(c, db::Counter::Detail), 42);
        // An empty counter reads as 0.
        c.exec(QStringLiteral("UPDATE C_SAYI SET sayik = NULL"));
        // With NULL taken as 0 the new key is 0 + 1 = 1. In plain SQL, NULL + 1 would stay NULL
        // and no key would come out.
        QCOMPARE(db::takeKey(c, db::Counter::Club), 1);
    }

    // Taking a key and inserting its row stand or fall together. The counter goes from 0 to 1
    // inside the block and is back at 0 after the rollback, so the next save gets 1 again and the
    // numbering has no gap.
    void keyInsideRolledBackTransactionIsGivenBack()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase(false);
        {
            db::Transaction tx(c);
            QCOMPARE(db::takeKey(c, db::Counter::Person), 1);
            c.exec(QStringLiteral("INSERT INTO C_MUSTERI (Musteri_Key, Adi) VALUES (1, 'A')"));
            // no commit: the save failed
        }
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), 0);
        QCOMPARE(db::counterValue(c, db::Counter::Person), 0);
        // A level left open here would make later writes part of a transaction that nobody
        // finishes.
        QCOMPARE(c.transactionDepth(), 0);
    }

    void nestedTransactions()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase(false);
        {
            db::Transaction outer(c);
            c.exec(QStringLiteral("INSERT INTO C_SIFRE (Key_No, Ad) VALUES (1, 'A')"));
            {
                // SQLite does not accept a second BEGIN inside a transaction, so the inner level
                // must be something that can be undone alone. Row 2 goes with it, while row 1
                // stays and is saved by the outer commit, hence the count of 1.
                db::Transaction inner(c);
                c.exec(QStringLiteral("INSERT INTO C_SIFRE (Key_No, Ad) VALUES (2, 'B')"));
            }  // inner rolled back
            outer.commit();
        }
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_SIFRE")), 1);
    }

    void apostropheRoundTrips()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase(false);
        // Pasted into the statement text, this name would end the string literal at its first
        // apostrophe and the rest would run as SQL. Passed as a bound value it is plain data and
        // comes back unchanged.
        const QString name = QStringLiteral("O'NEİL'); DROP TABLE C_MUSTERI; --");
        const qint64 key = test::addPerson(c, {{QStringLiteral("Adi"), name}});
        const auto r = c.first(QStringLiteral("select Adi from C_MUSTERI where Adi = ?"), {name});
        QVERIFY(r);
        QCOMPARE(db::text(*r, QStringLiteral("Adi")), name);
        // Only Adi was given, so a match in Ad_Soyad shows that the full name was filled in on the
        // way. The pattern holds an apostrophe too and is bound in the same way.
        QCOMPARE(
            c.count(QStringLiteral("select count(*) from C_MUSTERI where Ad_Soyad like ?"), {QStringLiteral("%'NE%")}),
            1);
        QVERIFY(c.hasTable(QStringLiteral("C_MUSTERI")));
        // updateRow returns the number of rows changed; 1 shows that the key from addPerson is the
        // Musteri_Key of the stored row.
        QCOMPARE(db::updateRow(c, QStringLiteral("C_MUSTERI"), QStringLiteral("Musteri_Key"), key,
                               {{QStringLiteral("Soyadi"), QStringLiteral("D'ARC")}}),
                 1);
        QCOMPARE(c.scalar(QStringLiteral("select Soyadi from C_MUSTERI")).toString(), QStringLiteral("D'ARC"));
    }

    void rowHelpersRefuseUnknownColumns()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase(false);
        // Column and table names can't be bound as values, so they end up in the statement text.
        // The helpers must therefore raise on a name the database does not have, here one with a
        // quote that would close a quoted identifier.
        QVERIFY_THROWS_EXCEPTION(db::DbError,
                                 db::insertRow(c, QStringLiteral("C_MUSTERI"), {{QStringLiteral("Adi\" ) --"), 1}}));
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::insertRow(c, QStringLiteral("NOPE"), {{QStringLiteral("A"), 1}}));
    }

    void locateByPrefix()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        // The prefix is tested against the named column of the rows the statement returns, so SARI
        // is enough to find SARI KUŞAK. When no row fits, the result tests as false.
        const auto r = c.locatePrefix(QStringLiteral("select * from KUSAK order by Kusak_Key"), {},
                                      QStringLiteral("Kusak_Adi"), QStringLiteral("SARI"));
        QVERIFY(r);
        QCOMPARE(db::text(*r, QStringLiteral("Kusak_Adi")), QStringLiteral("SARI KUŞAK"));
        QVERIFY(!c.locatePrefix(QStringLiteral("select * from KUSAK"), {}, QStringLiteral("Kusak_Adi"),
                                QStringLiteral("MOR")));
        // Upper-case text as stored: the match is exact in case.
        QVERIFY(!c.locatePrefix(QStringLiteral("select * from KUSAK"), {}, QStringLiteral("Kusak_Adi"),
                                QStringLiteral("sarı")));
    }

    void datesAreStoredAsIsoOrNull()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase(false);
        // dateValue takes the text of a date field as typed. The second value is an input mask
        // with no digits filled in, which counts as no date.
        test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("A")},
                            {QStringLiteral("M3"), db::dateValue(QStringLiteral("05.03.2010"))},
                            {QStringLiteral("M4"), db::dateValue(QStringLiteral("  .  .    "))}});
        test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("B")},
                            {QStringLiteral("M3"), db::dateValue(QStringLiteral("28.11.2009"))}});
        // Sorting by M3 works only because the year comes first in the stored text: 2009-11-28
        // sorts before 2010-03-05. In the typed form, 05.03.2010 would sort before 28.11.2009 and
        // A would come first.
        const db::Rows r = c.rows(QStringLiteral("select * from C_MUSTERI order by M3"));
        QCOMPARE(db::text(r[0], QStringLiteral("Adi")), QStringLiteral("B"));
        QCOMPARE(db::date(r[1], QStringLiteral("M3")), QStringLiteral("05.03.2010"));
        QVERIFY(r[1].value(QStringLiteral("M4")).isNull());
    }

    void copyOfLiveDatabaseIsWhole()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("KOPYA")}});
        const QString target = pf.programFile(QStringLiteral("Backup.mdb"));
        {
            // This transaction is never committed. The reader below sees the last committed state,
            // so KOPYA is in the copy and YARIM is not.
            db::Transaction tx(c);  // a change being written while the copy is taken
            test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("YARIM")}});
            // VACUUM INTO cannot run inside a transaction of the same connection;
            // take it from a second connection, as the backup does.
            auto reader = db::Connection::open(c.path(), db::OpenMode::ReadOnly);
            reader->copyTo(target);
        }
        auto copy = db::Connection::open(target, db::OpenMode::ReadOnly);
        QCOMPARE(copy->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(copy->count(QStringLiteral("select count(*) from C_MUSTERI where Adi = 'KOPYA'")), 1);
        QCOMPARE(copy->count(QStringLiteral("select count(*) from C_MUSTERI where Adi = 'YARIM'")), 0);
        QCOMPARE(copy->count(QStringLiteral("select count(*) from C_UYELIKTURU")), 81);
        // A second copy replaces the first.
        c.copyTo(target);
        // YARIM was rolled back at the end of the block, so the second copy holds one person.
        // VACUUM INTO refuses a target that already has content, so copyTo has to deal with the
        // old file itself.
        auto again = db::Connection::open(target, db::OpenMode::ReadOnly);
        QCOMPARE(again->count(QStringLiteral("select count(*) from C_MUSTERI")), 1);
    }

    void untrustedFiles()
    {
        test::ProgramFolder pf;
        db::Connection& club = pf.createClubDatabase();
        test::addPerson(club, {{QStringLiteral("Adi"), QStringLiteral("KULÜP")}});
        // Taken after the person is added, so that the comparison at the end covers only the work
        // with foreign files.
        const QByteArray before = fileHash(club.path());

        // Not a database at all.
        const QString junk = pf.programFile(QStringLiteral("BG200.mdb"));
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("PK\x03\x04 this is a zip, not a database");
        f.close();
        db::ExternalFile a = db::openExternal(junk, true, {{QStringLiteral("C_MUSTERI"), {}}});
        QVERIFY(!a);
        QCOMPARE(a.error, QStringLiteral("Seçilen dosya bir veritabanı dosyası değildir ...!\r") + junk);

        // A database without the table.
        const QString thin = pf.programFile(QStringLiteral("BG201.mdb"));
        {
            auto t = db::Connection::open(thin, db::OpenMode::Create);
            t->exec(QStringLiteral("CREATE TABLE C_UYELIKSURESI (Durum_Key INTEGER, Durum TEXT)"));
        }
        // Each required table comes with the columns it must have. Durum is present in the first
        // one, so the check goes on and stops at the missing C_MUSTERI.
        db::ExternalFile b = db::openExternal(
            thin, true,
            {{QStringLiteral("C_UYELIKSURESI"), {QStringLiteral("Durum")}}, {QStringLiteral("C_MUSTERI"), {}}});
        QVERIFY(!b);
        QCOMPARE(b.error, QStringLiteral("Veritabanı dosyasında C_MUSTERI tablosu bulunamadı ...!"));

        // A table without one of its columns.
        db::ExternalFile c = db::openExternal(thin, true, {{QStringLiteral("C_UYELIKSURESI"), {}}});
        // An empty column list does not mean that no columns are checked: the table has Durum_Key
        // and Durum, and the open still fails on E1.
        QVERIFY(!c);
        QCOMPARE(c.error, QStringLiteral("Veritabanı dosyasının C_UYELIKSURESI tablosunda E1 alanı bulunamadı ...!"));

        // A whole package opens read-only and cannot be written.
        const QString good = pf.programFile(QStringLiteral("BG202.mdb"));
        club.copyTo(good);
        db::ExternalFile d = db::openExternal(good, true, {{QStringLiteral("C_MUSTERI"), {}}});
        QVERIFY2(d, qPrintable(d.error));
        QCOMPARE(d.connection->count(QStringLiteral("select count(*) from C_MUSTERI")), 1);
        QVERIFY_THROWS_EXCEPTION(db::DbError, d.connection->exec(QStringLiteral("DELETE FROM C_MUSTERI")));

        // A damaged database.
        const QString broken = pf.programFile(QStringLiteral("BG203.mdb"));
        club.copyTo(broken);
        {
            QFile g(broken);
            QVERIFY(g.open(QIODevice::ReadWrite));
            const qint64 size = g.size();
            // Only the second half is overwritten. The file header at the start stays whole, so
            // the file still looks like a database and the damage has to be found further in.
            g.seek(size / 2);
            g.write(QByteArray(int(size / 2), '\xEE'));
        }
        db::ExternalFile e = db::openExternal(broken, true, {{QStringLiteral("C_MUSTERI"), {}}});
        QVERIFY(!e);
        QVERIFY2(e.error.startsWith(QStringLiteral("Veritabanı dosyası bozuk")) ||
                     e.error.startsWith(QStringLiteral("Seçilen dosya bir veritabanı dosyası değildir")),
                 qPrintable(e.error));

        QCOMPARE(fileHash(club.path()), before);
        QCOMPARE(club.count(QStringLiteral("select count(*) from C_MUSTERI")), 1);
    }
};

ZEP_TEST(AccessTest)
#include "tst_access.moc"
