/*
 * Checks web::mergeRecords end to end: a test builds a club database in a temporary program
 * folder, writes a records file as PLTF.MDB, merges it into PLT.MDB and reads the result back
 * through the connection it kept open. The outcome's status, counts and error are compared with
 * what the tables then hold: the persons in C_MUSTERI, the person counter and the federation link
 * row in C_UYELIKSURESI. Setup order matters, because the counter, the link row and extra indexes
 * must be in place before the merge runs. Functions ending in _data feed the test of the same
 * name, which Qt Test runs once for each row. The last test looks at the query plan of a name
 * lookup instead of a merge.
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

// The records merge on a club database: keys, columns, the club of new persons,
// the link row, failures.
class RecordsMergeTest : public QObject {
    Q_OBJECT

    static qint64 keyOf(db::Connection& c, const QString& adi)
    {
        // Adi is compared exactly, without trimming, so this finds a person only under the name as
        // stored. The name goes in as a bound value, not as part of the statement.
        return c.scalar(QStringLiteral("select Musteri_Key from C_MUSTERI where Adi = ?"), {adi}).toLongLong();
    }

private slots:
    // One merge of eight rows against four persons covers the matching rules together, so the
    // expected counts and keys depend on every row in the list. A row added here shifts the
    // totals, the new keys or the counter checked further down.
    void edgeCases()
    {
        // c is a reference handed out by pf, so pf has to live as long as c is used; the same pair
        // opens the other tests.
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        // Each club person starts with the registry number ESKİ and the club KULÜBÜMÜZ, so a later
        // check can tell a column the merge wrote from one it left alone.
        auto person = [&](qint64 key, const QString& adi, const QString& soyadi) {
            test::addPerson(c, {{QStringLiteral("Musteri_Key"), key},
                                {QStringLiteral("Adi"), adi},
                                {QStringLiteral("Soyadi"), soyadi},
                                {QStringLiteral("Vergi_Numarasi"), QStringLiteral("ESKİ")},
                                {QStringLiteral("E16"), QStringLiteral("KULÜBÜMÜZ")}});
        };
        person(1, QStringLiteral("AHMET"), QStringLiteral("YILMAZ"));
        // Here the blanks are on the club's side; for AHMET they are on the file's side. Both must
        // match after trimming.
        person(2, QStringLiteral("  AYŞE "), QStringLiteral("KAYA"));
        person(3, QStringLiteral("MEHMET"), QStringLiteral("DEMİR"));
        // The trailing blank makes this name differ from person 3 as stored, yet both trim to
        // MEHMET DEMİR. The file's row for that name then has two candidates and must change
        // neither.
        person(4, QStringLiteral("MEHMET "), QStringLiteral("DEMİR"));
        // Set after the persons, so the counter is 10 whatever adding them did to it. With the
        // largest key at 4, the next new person must get 11, not 5.
        db::setCounter(c, db::Counter::Person, 10);

        QVariantMap ahmet = test::fedRow(QStringLiteral(" AHMET  "), QStringLiteral("YILMAZ "), 2, QStringLiteral("S1"),
                                         QStringLiteral("3. DAN"));
        // M1, User and E16 are all given for a person the club already has. The first two must
        // arrive and E16 must not, which separates the columns an update copies from those it
        // leaves.
        ahmet.insert(QStringLiteral("M1"), QStringLiteral("2025-05-01"));
        ahmet.insert(QStringLiteral("User"), QStringLiteral("FED"));
        ahmet.insert(QStringLiteral("E16"), QStringLiteral("FEDERASYON KULÜBÜ"));
        QVariantMap ali = test::fedRow(QStringLiteral("ALİ"), QStringLiteral("VELİ"), 3, QStringLiteral("S7"),
                                       QStringLiteral("1. KYU"));
        ali.insert(QStringLiteral("E42"), QStringLiteral("12345678950"));
        // A number, not text: the check with typeof further down needs it to reach the club's
        // table as an integer.
        ali.insert(QStringLiteral("E67"), 7);
        ali.insert(QStringLiteral("M1"), QStringLiteral("2024-01-02"));
        // The same person once more, later in the office's registry.
        QVariantMap aliAgain = test::fedRow(QStringLiteral("ALİ"), QStringLiteral("VELİ"), 2, QStringLiteral("S9"),
                                            QStringLiteral("2. KYU"));
        // The same E42 as the row before, with a lower third value, another registry number and no
        // M1. The merge must see the person it has just inserted, or ALİ would be added twice.
        aliAgain.insert(QStringLiteral("E42"), QStringLiteral("12345678950"));
        // What becomes of the eight rows: AHMET and AYŞE are updated, MEHMET is ambiguous, ZEYNEP
        // (1) and CAN (empty) are ignored, ALİ is added and then updated by his second row, and
        // ELİF is added.
        const QByteArray file = test::recordsFileBytes(
            pf.drive(u'D'),
            {ahmet, test::fedRow(QStringLiteral("AYŞE"), QStringLiteral("KAYA"), 5, QStringLiteral("S2")),
             test::fedRow(QStringLiteral("MEHMET"), QStringLiteral("DEMİR"), 2, QStringLiteral("S3")),
             test::fedRow(QStringLiteral("ZEYNEP"), QStringLiteral("AK"), 1, QStringLiteral("S4")),
             test::fedRow(QStringLiteral("CAN"), QStringLiteral("ER"), QVariant(), QStringLiteral("S5")), ali, aliAgain,
             test::fedRow(QStringLiteral("ELİF"), QStringLiteral("SU"), 2, QStringLiteral("S8"))});
        const QString records = pf.programFile(QStringLiteral("PLTF.MDB"));
        // QVERIFY returns from the test function when it fails, so the merge is not run on a file
        // that could not be written.
        QVERIFY(test::writeFile(records, file));

        const web::MergeOutcome m = web::mergeRecords(pf.programFile(QStringLiteral("PLT.MDB")), records, kStamp, kKey);
        QCOMPARE(m.status, web::MergeOutcome::Merged);
        // Set by the MEHMET DEMİR row, whose name two persons share; the merge still ends as
        // Merged.
        QVERIFY(m.sameName);
        // The two are ALİ and ELİF.
        QCOMPARE(m.added, 2);
        // AHMET, AYŞE and the second ALİ row make three: a row that finds a person added earlier
        // in the same merge counts as an update.
        QCOMPARE(m.updated, 3);

        // Extra blanks on either side still match; the federation's values are copied as text.
        const auto a = c.first(QStringLiteral("select * from C_MUSTERI where Musteri_Key = 1"));
        QCOMPARE(db::text(*a, QStringLiteral("Vergi_Numarasi")), QStringLiteral("S1"));
        // The grade of the file's row ends up in both E25 and E75.
        QCOMPARE(db::text(*a, QStringLiteral("E25")), QStringLiteral("3. DAN"));
        QCOMPARE(db::text(*a, QStringLiteral("E75")), QStringLiteral("3. DAN"));
        // The file gave 2025-05-01; db::date returns it with the day first.
        QCOMPARE(db::date(*a, QStringLiteral("M1")), QStringLiteral("01.05.2025"));
        QCOMPARE(db::text(*a, QStringLiteral("User")), QStringLiteral("FED"));
        // Only those columns: the club's own values stay.
        QCOMPARE(db::text(*a, QStringLiteral("E16")), QStringLiteral("KULÜBÜMÜZ"));
        // The stored name is not replaced by the file's spelling, which had blanks around it.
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
        // ELİF gets 12, directly after ALİ's 11: neither the ignored rows nor ALİ's second row use
        // up a key.
        QCOMPARE(keyOf(c, QStringLiteral("ELİF")), qint64(12));
        // SQLite's typeof gives the storage class of the stored value, which shows an integer or a
        // null where a converted text would hide the difference.
        const auto n =
            c.first(QStringLiteral("select *, typeof(E67) as t67, typeof(Terfi) as tt from C_MUSTERI "
                                   "where Musteri_Key = 11"));
        QCOMPARE(db::text(*n, QStringLiteral("E42")), QStringLiteral("12345678950"));
        QCOMPARE(db::text(*n, QStringLiteral("t67")), QStringLiteral("integer"));
        // Still the 7 of the first ALİ row after the second one updated him.
        QCOMPARE(db::integer(*n, QStringLiteral("E67")), qint64(7));
        // The row carried 3 in Terfi, which let it into the merge, but the value itself is not
        // kept with the new person.
        QCOMPARE(db::text(*n, QStringLiteral("tt")), QStringLiteral("null"));
        // The first row gave 1. KYU, so this value shows that the later row won.
        QCOMPARE(db::text(*n, QStringLiteral("E25")), QStringLiteral("2. KYU"));
        QCOMPARE(db::text(*n, QStringLiteral("E75")), QStringLiteral("2. KYU"));
        // The second ALİ VELİ row (the same identity number) found the person
        // the first one added, and its empty M1 is no date.
        QCOMPARE(db::text(*n, QStringLiteral("Vergi_Numarasi")), QStringLiteral("S9"));
        QVERIFY(db::isEmpty(*n, QStringLiteral("M1")));
        // Four persons from the setup and two added.
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), qint64(6));
        // The counter ends on the last key given out, so the next person added by other means
        // continues at 13.
        QCOMPARE(db::counterValue(c, db::Counter::Person), qint64(12));
        // A merge that succeeds leaves its stamp in E4 of the link row and the club key in E3.
        QCOMPARE(db::text(*db::federationLink(c, QStringLiteral("E3, E4")), QStringLiteral("E4")), kStamp);
        QCOMPARE(db::text(*db::federationLink(c, QStringLiteral("E3, E4")), QStringLiteral("E3")), kKey);
    }

    // The first new key is one more than the larger of the stored counter and the largest
    // Musteri_Key.
    void newKeysAboveTheLargerCounter_data()
    {
        QTest::addColumn<qint64>("counter");
        QTest::addColumn<qint64>("largestKey");
        QTest::addColumn<qint64>("firstNew");
        QTest::newRow("counter above the keys") << qint64(40) << qint64(7) << qint64(41);
        // A counter that lags behind the table must not lead to a key in use: with 3 and 57 the
        // next is 58, not 4.
        QTest::newRow("keys above the counter") << qint64(3) << qint64(57) << qint64(58);
        QTest::newRow("both equal") << qint64(9) << qint64(9) << qint64(10);
        // A largestKey of 0 stands for a club without persons, and numbering then starts at 1.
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
        // Comes after addPerson, so the counter has the value of the data row even when a person
        // was added just before.
        db::setCounter(c, db::Counter::Person, counter);
        const QString records = pf.programFile(QStringLiteral("PLTF.MDB"));
        // The two rows share the first name but not the surname, so they are two persons and take
        // two keys in a row.
        QVERIFY(test::writeFile(records, test::recordsFileBytes(pf.drive(u'D'), {test::fedRow("YENİ", "BİR", 2),
                                                                                 test::fedRow("YENİ", "İKİ", 2)})));
        const web::MergeOutcome m = web::mergeRecords(pf.programFile(QStringLiteral("PLT.MDB")), records, kStamp, kKey);
        QCOMPARE(m.status, web::MergeOutcome::Merged);
        QCOMPARE(keyOf(c, QStringLiteral("YENİ")), firstNew);
        // The second person follows without a gap: in the first data row the keys are 41 and 42,
        // and the counter ends at 42.
        QCOMPARE(c.scalar(QStringLiteral("select max(Musteri_Key) from C_MUSTERI")).toLongLong(), firstNew + 1);
        QCOMPARE(db::counterValue(c, db::Counter::Person), firstNew + 1);
    }

    // Two merges from one file: the first must work although the column names differ in case, the
    // second must be refused once the table has a column of its own.
    void columnsByNameWithoutRegardToCase()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        const QString records = pf.programFile(QStringLiteral("PLTF.MDB"));
        {
            // The program's own schema with the names written in other cases:
            // the same definition to the engine.
            auto f = db::Connection::open(records, db::OpenMode::Create);
            // The file is made with the program's own schema so that only the case of the names
            // differs. The block around it ends f's scope before the merge reads the file.
            db::schema::ensureClub(*f);
            for (const char* rename : {"Musteri_Key TO musteri_key", "E42 TO e42", "Adi TO ADI", "Soyadi TO soyadi",
                                       "Terfi TO TERFI", "Vergi_Numarasi TO vergi_numarasi", "User TO user"})
                f->exec(QStringLiteral("ALTER TABLE C_MUSTERI RENAME COLUMN ") + QLatin1String(rename));
            // The values are picked to be traceable: Terfi 4 lets the row in, '007' would lose its
            // zeros if it passed through a number, and key 777 must not become the club's key.
            f->exec(
                QStringLiteral("INSERT INTO c_musteri (e42, ADI, soyadi, TERFI, vergi_numarasi, e25, m1, user, e67, "
                               "e53, musteri_key) VALUES ('11111111110', 'YENİ', 'KİŞİ', 4, 'S1', '2. DAN', "
                               "NULL, 'FED', 3, '007', 777)"));
        }
        const web::MergeOutcome m = web::mergeRecords(pf.programFile(QStringLiteral("PLT.MDB")), records, kStamp, kKey);
        QCOMPARE(m.status, web::MergeOutcome::Merged);
        // No condition is needed, since the club had no persons and the file has one row.
        const auto n = c.first(QStringLiteral("select *, typeof(E67) t67 from C_MUSTERI"));
        QVERIFY(n);
        // The key comes from the club's own numbering, not from the file's 777.
        QCOMPARE(db::integer(*n, QStringLiteral("Musteri_Key")), qint64(1));
        QCOMPARE(db::text(*n, QStringLiteral("E42")), QStringLiteral("11111111110"));
        QCOMPARE(db::text(*n, QStringLiteral("Adi")), QStringLiteral("YENİ"));
        QCOMPARE(db::text(*n, QStringLiteral("User")), QStringLiteral("FED"));
        QCOMPARE(db::text(*n, QStringLiteral("t67")), QStringLiteral("integer"));
        // The leading zeros survive, so the text was copied as text.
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
        // Counted before the second merge, so the check below compares with the state the first
        // one left.
        const qint64 persons = c.count(QStringLiteral("select count(*) from C_MUSTERI"));
        const web::MergeOutcome again =
            web::mergeRecords(pf.programFile(QStringLiteral("PLT.MDB")), records, kStamp, kKey);
        // Refused is a status apart from Failed, which the tests below expect when a merge breaks
        // a rule of the database or finds no link row.
        QCOMPARE(again.status, web::MergeOutcome::Refused);
        // The message has to name the table at fault; case is ignored because the file may spell
        // it differently.
        QVERIFY2(again.error.contains(QStringLiteral("C_MUSTERI"), Qt::CaseInsensitive), qPrintable(again.error));
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), persons);
        // The club's table must not have taken over the file's extra column either.
        QVERIFY(!c.columns(QStringLiteral("C_MUSTERI")).contains(QStringLiteral("FAZLA"), Qt::CaseInsensitive));
    }

    // The failure comes only at the second row, after the first could already have changed AHMET,
    // so the checks show that persons, counter and link row go back together.
    void aFailedMergeChangesNothing()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("AHMET")},
                            {QStringLiteral("Soyadi"), QStringLiteral("YILMAZ")}});
        // Gives the link row a known old stamp, so a stamp written by the failed merge would show.
        c.exec(QStringLiteral("UPDATE C_UYELIKSURESI SET E4 = 'ESKI', E3 = '' WHERE Durum_Key = 1"));
        // A registry number the club holds only once: the second row's new person breaks the rule.
        c.exec(QStringLiteral("CREATE UNIQUE INDEX IX_TEST_SICIL ON C_MUSTERI(Vergi_Numarasi)"));
        const QString records = pf.programFile(QStringLiteral("PLTF.MDB"));
        // The first row gives AHMET the registry number S1. The second needs a new person with S1
        // as well, which the unique index rejects.
        QVERIFY(
            test::writeFile(records, test::recordsFileBytes(pf.drive(u'D'), {test::fedRow("AHMET", "YILMAZ", 2, "S1"),
                                                                             test::fedRow("YENİ", "KİŞİ", 2, "S1")})));
        const web::MergeOutcome m = web::mergeRecords(pf.programFile(QStringLiteral("PLT.MDB")), records, kStamp, kKey);
        QCOMPARE(m.status, web::MergeOutcome::Failed);
        QVERIFY(!m.error.isEmpty());
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), qint64(1));
        // Empty again, though the first row carried S1 for this person. A null QString equals an
        // empty one, so the check holds for either.
        QCOMPARE(c.scalar(QStringLiteral("select Vergi_Numarasi from C_MUSTERI")).toString(), QString());
        // Still the value from adding AHMET: the key meant for YENİ KİŞİ was not used up.
        QCOMPARE(db::counterValue(c, db::Counter::Person), qint64(1));
        QCOMPARE(db::text(*db::federationLink(c, QStringLiteral("E4")), QStringLiteral("E4")), QStringLiteral("ESKI"));
    }

    // The federation's Client_Key is the office's key of the club; in the
    // club's database the club is its identity record.
    void newPersonsTakeTheClubsOwnKey_data()
    {
        QTest::addColumn<QList<qint64>>("clubs");  // Durum_Key of the clubs, in the order they were stored
        QTest::addColumn<qint64>("clientKey");
        QTest::newRow("the club identity record") << QList<qint64>{5} << qint64(5);
        // The larger key is stored first, so taking the first club stored would give 7 instead of
        // 3.
        QTest::newRow("the lowest key above the link row") << QList<qint64>{7, 3} << qint64(3);
        // The file's rows carry Client_Key 57. A club with that very key exists here, yet the
        // lowest key, 4, must win.
        QTest::newRow("the office's key among the clubs") << QList<qint64>{57, 4} << qint64(4);
        QTest::newRow("no club identity record: as a new person") << QList<qint64>{} << qint64(1);
    }
    void newPersonsTakeTheClubsOwnKey()
    {
        QFETCH(QList<qint64>, clubs);
        QFETCH(qint64, clientKey);
        test::ProgramFolder pf;
        // With these arguments the database has the link row the merge needs but no club identity
        // record; the loop below adds the clubs of the data row.
        db::Connection& c = pf.createClubDatabase(true, false);
        for (const qint64 k : clubs)
            c.exec(QStringLiteral("INSERT INTO C_UYELIKSURESI (Durum_Key, Durum, E1) VALUES (?, ?, 'ANKARA')"),
                   {k, QStringLiteral("KULÜP %1").arg(k)});
        // Client_Key 9 belongs to none of the clubs in the data, so it can only remain if the
        // merge leaves a found person's club alone.
        const qint64 kept = test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("VAR")},
                                                {QStringLiteral("Soyadi"), QStringLiteral("OLAN")},
                                                {QStringLiteral("Client_Key"), 9}});
        QList<QVariantMap> rows;
        // VAR OLAN is already in the club; the other two, with the surname KİŞİ, are new.
        for (const QString& adi : {QStringLiteral("VAR"), QStringLiteral("YENİ"), QStringLiteral("DAHA")}) {
            QVariantMap r =
                test::fedRow(adi, adi == QLatin1String("VAR") ? QStringLiteral("OLAN") : QStringLiteral("KİŞİ"), 2,
                             QStringLiteral("S-") + adi);
            // The same foreign key in every row, so a merge that copied it would give 57 in each
            // case, which no data row expects.
            r.insert(QStringLiteral("Client_Key"), 57);
            r.insert(QStringLiteral("E16"), QStringLiteral("FEDERASYONDAKİ KULÜP"));
            rows.append(r);
        }
        const QString records = pf.programFile(QStringLiteral("PLTF.MDB"));
        QVERIFY(test::writeFile(records, test::recordsFileBytes(pf.drive(u'D'), rows)));
        const web::MergeOutcome m = web::mergeRecords(pf.programFile(QStringLiteral("PLT.MDB")), records, kStamp, kKey);
        QCOMPARE(m.status, web::MergeOutcome::Merged);
        QCOMPARE(m.added, 2);
        // New keys lie above the kept person's, so this condition selects just the persons the
        // merge added.
        const db::Rows added = c.rows(
            QStringLiteral("select Adi, Client_Key, E16 from C_MUSTERI where Musteri_Key > ? order by Musteri_Key"),
            {kept});
        QCOMPARE(added.size(), 2);
        for (const QSqlRecord& r : added) {
            QCOMPARE(db::integer(r, QStringLiteral("Client_Key")), clientKey);
            // The club's name in E16 is copied from the file for a new person, although the key
            // beside it is not.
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
        // Three different orders: stored as AYŞE, ZEYNEP, CAN; by name AYŞE, CAN, ZEYNEP; by key
        // ZEYNEP, CAN, AYŞE. Only the last gives the expected result.
        const QList<std::pair<qint64, QString>> inFile = {
            {950, QStringLiteral("AYŞE")}, {920, QStringLiteral("ZEYNEP")}, {940, QStringLiteral("CAN")}};
        for (const auto& [key, adi] : inFile) {
            // The registry number repeats the file's key, so the result shows which row each new
            // person came from.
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
        // Key 920 becomes 1, 940 becomes 2 and 950 becomes 3. The extra parentheses keep the macro
        // from splitting the list at its commas.
        QCOMPARE(got, (QStringList{"1 ZEYNEP S920", "2 CAN S940", "3 AYŞE S950"}));
    }

    // The stamp and the club key go to the federation link row, whatever it held; a club database without
    // that row cannot remember the merge and takes none of it.
    void theFederationLinkRow_data()
    {
        QTest::addColumn<QString>("before");  // the statement that shapes the link row
        QTest::addColumn<bool>("merged");
        // Qt Test stores a plain string literal as a QString, which fits the column declared
        // above.
        QTest::newRow("empty values") << "UPDATE C_UYELIKSURESI SET E3 = '', E4 = '' WHERE Durum_Key = 1" << true;
        QTest::newRow("no values") << "UPDATE C_UYELIKSURESI SET E3 = NULL, E4 = NULL WHERE Durum_Key = 1" << true;
        QTest::newRow("older values") << "UPDATE C_UYELIKSURESI SET E3 = '0001', E4 = 'ESKI' WHERE Durum_Key = 1"
                                      << true;
        // Here the merge must fail as a whole; it may not create the missing row.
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
        // Read after the setup and before the merge, as the value a failed merge must leave
        // behind.
        const qint64 counter = db::counterValue(c, db::Counter::Person);
        const QString records = pf.programFile(QStringLiteral("PLTF.MDB"));
        // One row would update AHMET and one would add a person, so both kinds of change are at
        // stake when the link row is missing.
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
            // The rest of the function holds the checks for a merge that must fail.
            return;
        }
        QCOMPARE(m.status, web::MergeOutcome::Failed);
        QVERIFY(!m.error.isEmpty());
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), qint64(1));
        // AHMET did not keep the S1 of his row, so the update was undone or never made.
        QCOMPARE(c.scalar(QStringLiteral("select Vergi_Numarasi from C_MUSTERI")).toString(), QString());
        QCOMPARE(db::counterValue(c, db::Counter::Person), counter);
        QVERIFY(!db::federationLink(c));
    }

    // SQLite can use an index on an expression only when the query contains the same expression.
    // If the trim calls in the index and in the query drift apart, the lookup falls back to
    // reading the whole table for each name, and this test shows it.
    void theTrimmedNameLookupUsesAnIndex()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        QStringList steps;
        // EXPLAIN QUERY PLAN does not run the lookup; it returns one row per step, with the
        // readable description in the fourth column, index 3.
        for (const QSqlRecord& r : c.rows(
                 QStringLiteral("EXPLAIN QUERY PLAN SELECT Musteri_Key, trim(E42) FROM C_MUSTERI WHERE trim(Adi) = ? "
                                "AND trim(Soyadi) = ? ORDER BY Musteri_Key"),
                 {QStringLiteral("A"), QStringLiteral("B")}))
            steps.append(r.value(3).toString());
        const QString plan = steps.join(QStringLiteral("; "));
        // A full scan of the table has no such words in its description. On failure the whole plan
        // is printed.
        QVERIFY2(plan.contains(QLatin1String("USING INDEX")), qPrintable(plan));
        // The persons of a name come in key order from the index itself, without a sort of their own.
        QVERIFY2(!plan.contains(QLatin1String("TEMP B-TREE")), qPrintable(plan));
    }
};

// A class with Q_OBJECT declared in a .cpp file needs its moc output included after it.
ZEP_TEST(RecordsMergeTest)
#include "tst_recordsmerge.moc"
