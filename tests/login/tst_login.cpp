/*
 * Tests the way from opening the club database to a logged-in session, and the renaming of old
 * province names along that way. Each test builds its own ProgramFolder, which supplies the
 * database, the session, the edition and a record of the prompts shown. LoginTest drives
 * login::Login: the rows are written first, then open() runs, then enter() is tried against the
 * users it found. ProvinceMigrationTest calls migrateProvinceNames directly on a connection.
 * Results are judged by the returned value, by the prompts, and by the rows or raw bytes left
 * behind.
 */
#include "core/password.h"
#include "core/text.h"
#include "data/reference.h"
#include "login/login.h"
#include "login/passwords.h"
#include "login/provinces.h"
#include "login/texts.h"
#include "support/files.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>

using namespace zep;

namespace {

// The file's bytes without the header's change counters, which SQLite
// advances on a rolled-back write as well.
QByteArray contentBytes(const QString& path)
{
    QByteArray b = test::readAll(path);
    // Bytes that do not start with the SQLite header, an empty result included, are returned
    // unchanged.
    if (b.startsWith("SQLite format 3")) {
        // Offset 24 is the file change counter and offset 92 the version-valid-for number. Each is
        // overwritten with four zero bytes, so the length and all other offsets stay the same and
        // two snapshots can be compared directly.
        b.replace(24, 4, QByteArray(4, 0));
        b.replace(92, 4, QByteArray(4, 0));
    }
    return b;
}

// A database whose users were stored before passwords were hashed.
void addClearUser(db::Connection& c, qint64 key, const QString& name, const QString& clear)
{
    // Writes the password as given instead of going through db::addUser, whose stored value
    // already counts as a hash.
    c.exec(QStringLiteral("INSERT INTO C_SIFRE (Key_No, Ad, Sifre) VALUES (?, ?, ?)"), {key, name, clear});
}

}  // namespace

class LoginTest : public QObject {
    Q_OBJECT
private slots:
    void missingDatabaseEndsTheOpenStep()
    {
        test::ProgramFolder pf;
        pf.edition().regionMode = false;
        login::Login l(pf.context());
        QCOMPARE(l.open(), login::Login::Opened::DatabaseMissing);
        QCOMPARE(l.state(), login::LoginState::DatabaseMissing);
        QCOMPARE(pf.prompts().texts(), QStringList{login::texts::kDatabaseMissing});
        QVERIFY(!l.connection());
        // SQLite creates a missing file when it is opened, so open() has to notice the absence
        // before it connects. Otherwise an empty PLT.MDB would be left here and the next start
        // would find a file.
        QVERIFY(!QFile::exists(pf.programFile(QStringLiteral("PLT.MDB"))));
    }

    void usersAndPasswords()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        // The keys go in as 3, 1, 7, 5, so the expected list 1, 3, 5, 7 shows that users are
        // offered by Key_No and not in the order they were added. AYŞE is there twice, which the
        // list must keep.
        db::addUser(c, QStringLiteral("AYŞE"), QStringLiteral("ABC"), 3);
        db::addUser(c, QStringLiteral("YÖNETİCİ"), QStringLiteral("1234"), 1);
        db::addUser(c, QStringLiteral("AYŞE"), QStringLiteral("XYZ"), 7);
        db::addUser(c, QStringLiteral("KÜÇÜK"), QStringLiteral("abc"), 5);
        // Starts from a default session, so that the later checks of loggedIn, admin and userName
        // show what enter() put there.
        pf.session() = Session{};
        // Switched off first, so that finding it on after the wrong password proves that the
        // attempt itself turned it on.
        pf.edition().regionMode = false;

        login::Login l(pf.context());
        QCOMPARE(l.open(), login::Login::Opened::Ready);
        QVERIFY(l.connection());
        QStringList names;
        QList<qint64> keys;
        for (const auto& u : l.users()) {
            names << u.name;
            keys << u.keyNo;
        }
        QCOMPARE(names, (QStringList{"YÖNETİCİ", "AYŞE", "KÜÇÜK", "AYŞE"}));
        QCOMPARE(keys, (QList<qint64>{1, 3, 5, 7}));
        QVERIFY(!l.newClub());

        // A wrong password: the message, nothing fixed, but region mode is on already.
        QCOMPARE(l.enter(QStringLiteral("YÖNETİCİ"), QStringLiteral("4321")), login::Login::Attempt::WrongPassword);
        QCOMPARE(pf.prompts().lastText(), login::texts::kWrongPassword);
        QVERIFY(pf.edition().regionMode);
        QVERIFY(!pf.session().loggedIn);
        QCOMPARE(l.state(), login::LoginState::NotLoggedIn);

        // Two users named AYŞE: the password of the lower Key_No counts.
        QCOMPARE(l.enter(QStringLiteral("AYŞE"), QStringLiteral("XYZ")), login::Login::Attempt::WrongPassword);
        // A stored password with small letters cannot be typed: the field makes capitals.
        QCOMPARE(l.enter(QStringLiteral("KÜÇÜK"), turkishUpper(QStringLiteral("abc"))),
                 login::Login::Attempt::WrongPassword);
        QVERIFY(!pf.session().loggedIn);

        // The same Login object accepts the right password after three refusals: a failed attempt
        // neither locks it nor requires another open(). The row matched has Key_No 3, so the user
        // is not an admin.
        QCOMPARE(l.enter(QStringLiteral("AYŞE"), QStringLiteral("ABC")), login::Login::Attempt::LoggedIn);
        QCOMPARE(l.state(), login::LoginState::LoggedIn);
        QCOMPARE(pf.session().userName, QStringLiteral("AYŞE"));
        QVERIFY(!pf.session().admin);
        QVERIFY(pf.session().loggedIn);
    }

    void keyNoOneIsTheAdmin()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        db::addUser(c, QStringLiteral("YÖNETİCİ"), QStringLiteral("1234"), 1);
        pf.session() = Session{};
        login::Login l(pf.context());
        QCOMPARE(l.open(), login::Login::Opened::Ready);
        QCOMPARE(l.enter(QStringLiteral("YÖNETİCİ"), QStringLiteral("1234")), login::Login::Attempt::LoggedIn);
        QVERIFY(pf.session().admin);
        QCOMPARE(pf.session().userName, QStringLiteral("YÖNETİCİ"));
    }

    void clubInstallationKeepsClubMode()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        db::addUser(c, QStringLiteral("KULÜP"), QStringLiteral("1"), 1);
        // With this setting club mode must survive a successful enter(). In usersAndPasswords,
        // where the test does not set it, even a failed attempt switches region mode on.
        pf.installSettings().setValue(QStringLiteral("role/clubMode"), QStringLiteral("true"));
        pf.edition().regionMode = false;
        login::Login l(pf.context());
        l.open();
        QCOMPARE(l.enter(QStringLiteral("KULÜP"), QStringLiteral("1")), login::Login::Attempt::LoggedIn);
        QVERIFY(pf.edition().clubMode());
    }

    void noUsers()
    {
        test::ProgramFolder pf;
        pf.createClubDatabase();
        login::Login l(pf.context());
        QCOMPARE(l.open(), login::Login::Opened::Ready);
        QVERIFY(l.users().isEmpty());
        // With an empty user list both an empty name and an unknown one give NoUser rather than
        // WrongPassword, and each call shows its own prompt, hence the two equal texts below.
        QCOMPARE(l.enter(QString(), QString()), login::Login::Attempt::NoUser);
        QCOMPARE(l.enter(QStringLiteral("X"), QStringLiteral("")), login::Login::Attempt::NoUser);
        QCOMPARE(pf.prompts().texts(), (QStringList{login::texts::kChooseUser, login::texts::kChooseUser}));
    }

    void newClubMark()
    {
        test::ProgramFolder pf;
        // These arguments produce a database that open() marks as a new club; the default ones
        // used in usersAndPasswords do not.
        pf.createClubDatabase(true, false);
        login::Login l(pf.context());
        l.open();
        QVERIFY(l.newClub());
        // "Çıkış" clears it.
        l.exit();
        QVERIFY(!l.newClub());
    }

    void clearPasswordsAreHashedWhenOpened()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        // Long and distinctive, so that a search through the raw bytes of the file cannot hit it
        // by chance, as it might with a short password.
        const QString secret = QStringLiteral("GİZLİŞİFRE4242");
        addClearUser(c, 1, QStringLiteral("YÖNETİCİ"), secret);
        addClearUser(c, 2, QStringLiteral("KAYITÇI"), QStringLiteral("KAYIT9876"));
        // A user without a password must be converted too: the loop after open() expects a hash in
        // every row, this one included.
        addClearUser(c, 3, QStringLiteral("BOŞ"), QString());
        db::addUser(c, QStringLiteral("YENİ"), QStringLiteral("5555"), 4);
        // Remembered to show that open() skips values that are hashes already. Hashing one a
        // second time would stop 5555 from logging in.
        const QString kept = c.scalar(QStringLiteral("SELECT Sifre FROM C_SIFRE WHERE Key_No = 4")).toString();
        const QString file = pf.programFile(QStringLiteral("PLT.MDB"));
        // Proves that the clear text can be found in the file as UTF-8 before open(); without
        // this, not finding it afterwards would mean nothing. On a server the rows are not in this
        // file, so the byte checks are left out.
        if (!pf.onServer())
            QVERIFY(test::readAll(file).contains(secret.toUtf8()));

        login::Login l(pf.context());
        QCOMPARE(l.open(), login::Login::Opened::Ready);
        for (const QSqlRecord& r : c.rows(QStringLiteral("SELECT Key_No, Sifre FROM C_SIFRE")))
            QVERIFY2(password::isHash(db::text(r, QStringLiteral("Sifre"))),
                     qPrintable(db::text(r, QStringLiteral("Key_No"))));
        // A row that was hashed already keeps its hash.
        QCOMPARE(c.scalar(QStringLiteral("SELECT Sifre FROM C_SIFRE WHERE Key_No = 4")).toString(), kept);
        // Not even a free page of the file keeps the old text.
        if (!pf.onServer()) {
            // Looking at the rows is not enough: SQLite may leave overwritten or deleted content
            // in unused parts of its pages, where a plain UPDATE would not remove it.
            const QByteArray bytes = test::readAll(file);
            QVERIFY(!bytes.contains(secret.toUtf8()));
            QVERIFY(!bytes.contains("KAYIT9876"));
        }
        // The passwords still log in.
        QCOMPARE(l.enter(QStringLiteral("KAYITÇI"), QStringLiteral("KAYIT9876")), login::Login::Attempt::LoggedIn);

        // Opening again changes nothing.
        QCOMPARE(login::hashClearPasswords(*l.connection()), 0);
    }

    void unusableFileIsReportedAndLeftAlone()
    {
        test::ProgramFolder pf;
        const QString file = pf.programFile(QStringLiteral("PLT.MDB"));
        {
            // The inner block ends the life of f, which closes and flushes it. Read earlier, the
            // snapshot could miss buffered bytes.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The length is given because the text contains zero bytes, at which a plain C string
            // would end. 50 bytes repeated 200 times make a file of 10000 bytes.
            f.write(QByteArray("Standard Jet DB\0\0\0 this is not a database of ours", 50).repeated(200));
        }
        const QByteArray before = test::readAll(file);
        login::Login l(pf.context());
        QCOMPARE(l.open(), login::Login::Opened::Unusable);
        // Counted before the enter() call at the end, since an attempt without users shows a
        // prompt of its own.
        QCOMPARE(pf.prompts().shown().size(), 1);
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Error);
        // The fixed text is followed by a carriage return and then by further text, which the test
        // leaves open.
        QVERIFY(pf.prompts().lastText().startsWith(login::texts::kDatabaseUnusable + u'\r'));
        QVERIFY(l.users().isEmpty());
        QVERIFY(!l.connection());
        QCOMPARE(test::readAll(file), before);
        QCOMPARE(l.enter(QStringLiteral("X"), QStringLiteral("Y")), login::Login::Attempt::NoUser);
    }

    void migrationFailureIsReportedAndRolledBack()
    {
        test::ProgramFolder pf;
        if (test::serverRun())
            QSKIP("a file's size limit; a refusal of the server's is tried by ProvinceMigrationTest");
        db::Connection& c = pf.createClubDatabase();
        db::addUser(c, QStringLiteral("YÖNETİCİ"), QStringLiteral("1234"), 1);
        // An old name in the province table is what gives the migration work. The club's region is
        // set to the same old name, so a successful run would also show kProvincesRenamed, which
        // must not appear here.
        c.exec(QStringLiteral("UPDATE C_UYELIKTURU SET Durum = 'İÇEL' WHERE Durum = 'MERSİN'"));
        c.exec(QStringLiteral("UPDATE C_UYELIKSURESI SET E1 = 'İÇEL' WHERE Durum_Key > 1"));
        // The surplus spaces would be removed by a completed migration, so finding them again
        // afterwards shows that the changes to persons were undone too.
        test::addPerson(c, {{"Adi", "  AHMET"}, {"Soyadi", "KAYA "}, {"E58", "ADANA"}});
        test::addPerson(c, {{"Adi", "AYŞE"}, {"Soyadi", "KAYA"}, {"E58", "BURSA"}});
        const QByteArray before = contentBytes(pf.programFile(QStringLiteral("PLT.MDB")));

        // The migration's journal outgrows a file-size limit after its first
        // page: it fails half-way through its one transaction.
        login::Login l(pf.context());
        // Declared outside the block so that the result is checked after the limit's scope has
        // ended. It starts as Ready, which is not the expected value, so a result that was never
        // assigned fails the test.
        login::Login::Opened opened = login::Login::Opened::Ready;
        {
            const test::FileSizeLimit limit(6000);
            QVERIFY(limit.ok());
            opened = l.open();
        }
        QCOMPARE(opened, login::Login::Opened::MigrationFailed);
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Error);
        QVERIFY(pf.prompts().lastText().startsWith(login::texts::kMigrationFailed));
        QVERIFY(!pf.prompts().texts().contains(login::texts::kProvincesRenamed));
        QCOMPARE(contentBytes(pf.programFile(QStringLiteral("PLT.MDB"))), before);
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_UYELIKTURU WHERE Durum = 'İÇEL'")), 1);
        QCOMPARE(c.scalar(QStringLiteral("SELECT Adi FROM C_MUSTERI ORDER BY Musteri_Key")).toString(),
                 QStringLiteral("  AHMET"));
        // The table does hold a user, but after a failed migration none is offered, so nobody can
        // log in to that database.
        QVERIFY(l.users().isEmpty());
    }
};

// Pins down two separate signals of migrateProvinceNames: it returns true when it renamed
// something in the province table, and it shows a message only when the club's own region, E1 in
// C_UYELIKSURESI, had an old name. Tidying the persons' names is part of the same run.
class ProvinceMigrationTest : public QObject {
    Q_OBJECT

    // Turns the province table back into an older one.
    static void oldProvinceNames(db::Connection& c)
    {
        c.exec(QStringLiteral("UPDATE C_UYELIKTURU SET Durum = 'AFYON' WHERE Durum = 'AFYONKARAHİSAR'"));
        c.exec(QStringLiteral("UPDATE C_UYELIKTURU SET Durum = 'İÇEL' WHERE Durum = 'MERSİN'"));
    }

private slots:
    void newNamesAlready()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        // The untidy Adi and the wrong Ad_Soyad are bait: with no old name in the province table
        // the migration must not touch persons at all, not even to tidy them.
        const qint64 p = test::addPerson(c, {{"Adi", " AHMET  ALİ"}, {"Soyadi", "KAYA"}, {"Ad_Soyad", "X"}});
        QVERIFY(!login::migrateProvinceNames(c, pf.prompts()));
        QVERIFY(pf.prompts().shown().isEmpty());
        QCOMPARE(c.scalar(QStringLiteral("SELECT Adi FROM C_MUSTERI WHERE Musteri_Key = ?"), {p}).toString(),
                 QStringLiteral(" AHMET  ALİ"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT Ad_Soyad FROM C_MUSTERI WHERE Musteri_Key = ?"), {p}).toString(),
                 QStringLiteral("X"));
    }

    void oldNamesWithAnotherRegion()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();  // the club is in ANKARA
        oldProvinceNames(c);
        const qint64 p = test::addPerson(
            c, {{"Adi", "  AHMET   ALİ "}, {"Soyadi", " YILMAZ  "}, {"Vergi_Dairesi", "İÇEL"}, {"E58", "AFYON"}});
        QVERIFY(login::migrateProvinceNames(c, pf.prompts()));
        QVERIFY(pf.prompts().shown().isEmpty());
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_UYELIKTURU WHERE Durum IN ('AFYON', 'İÇEL')")), 0);
        // Both rows must still be there under their new names, so the old ones were renamed and
        // not deleted.
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_UYELIKTURU WHERE Durum IN ('AFYONKARAHİSAR', "
                                        "'MERSİN')")),
                 2);
        const auto row = c.first(QStringLiteral("SELECT * FROM C_MUSTERI WHERE Musteri_Key = ?"), {p});
        // Outer spaces are cut and inner runs shrink to one: "  AHMET   ALİ " becomes "AHMET ALİ"
        // and " YILMAZ  " becomes "YILMAZ". Ad_Soyad is then rebuilt from these two parts with one
        // space between them.
        QCOMPARE(db::text(*row, "Adi"), QStringLiteral("AHMET ALİ"));
        QCOMPARE(db::text(*row, "Soyadi"), QStringLiteral("YILMAZ"));
        QCOMPARE(db::text(*row, "Ad_Soyad"), QStringLiteral("AHMET ALİ YILMAZ"));
        // No person's region is touched.
        QCOMPARE(db::text(*row, "Vergi_Dairesi"), QStringLiteral("İÇEL"));
        QCOMPARE(db::text(*row, "E58"), QStringLiteral("AFYON"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT E1 FROM C_UYELIKSURESI WHERE Durum_Key = 2")).toString(),
                 QStringLiteral("ANKARA"));
        // Once done it is silent.
        QVERIFY(!login::migrateProvinceNames(c, pf.prompts()));
    }

    void clubRegionRenamed_data()
    {
        // The column names must match the names fetched in clubRegionRenamed(), which Qt Test runs
        // once for each row added here.
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("renamed");
        QTest::newRow("İÇEL") << "İÇEL"
                              << "MERSİN";
        QTest::newRow("AFYON") << "AFYON"
                               << "AFYONKARAHİSAR";
    }
    void clubRegionRenamed()
    {
        QFETCH(QString, old);
        QFETCH(QString, renamed);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        oldProvinceNames(c);
        c.exec(QStringLiteral("UPDATE C_UYELIKSURESI SET E1 = ? WHERE Durum_Key = 2"), {old});
        test::addPerson(c, {{"Adi", "A"}, {"Soyadi", "B"}, {"Vergi_Dairesi", old}, {"E58", old}});
        // This person has neither old name, so the count of 2 below is only reached if the update
        // covers the whole table instead of just the matching rows.
        test::addPerson(c, {{"Adi", "C"}, {"Soyadi", "D"}, {"Vergi_Dairesi", "RİZE"}, {"E58", QString()}});
        QVERIFY(login::migrateProvinceNames(c, pf.prompts()));
        QCOMPARE(pf.prompts().texts(), QStringList{login::texts::kProvincesRenamed});
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Plain);
        QCOMPARE(c.scalar(QStringLiteral("SELECT E1 FROM C_UYELIKSURESI WHERE Durum_Key = 2")).toString(), renamed);
        // Every person gets the new name, whatever region it had.
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Vergi_Dairesi = ? AND E58 = ?"),
                         {renamed, renamed}),
                 2);
    }

    void onlyTheFirstCopyIsRenamed()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        // One call renames one row per old name: the first turns 901 into AFYONKARAHİSAR and
        // leaves 902, the second finds 902 and renames it, and the third finds nothing and returns
        // false. Several rows may therefore end up with the same new name.
        c.exec(QStringLiteral("INSERT INTO C_UYELIKTURU (Durum_Key, Durum) VALUES (901, 'AFYON'), (902, 'AFYON')"));
        QVERIFY(login::migrateProvinceNames(c, pf.prompts()));
        QCOMPARE(c.scalar(QStringLiteral("SELECT Durum FROM C_UYELIKTURU WHERE Durum_Key = 901")).toString(),
                 QStringLiteral("AFYONKARAHİSAR"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT Durum FROM C_UYELIKTURU WHERE Durum_Key = 902")).toString(),
                 QStringLiteral("AFYON"));
        QVERIFY(login::migrateProvinceNames(c, pf.prompts()));
        QCOMPARE(c.scalar(QStringLiteral("SELECT Durum FROM C_UYELIKTURU WHERE Durum_Key = 902")).toString(),
                 QStringLiteral("AFYONKARAHİSAR"));
        QVERIFY(!login::migrateProvinceNames(c, pf.prompts()));
    }

    void quotesInNamesAreData()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        oldProvinceNames(c);
        // The double space gives the tidying something to rewrite, and the quotes test how the
        // result is written back. Pasted into the SQL text, the surname would end its literal
        // early and could drop C_SIFRE; as a bound value it is stored letter for letter.
        const qint64 p = test::addPerson(c, {{"Adi", "O'  NEİL"}, {"Soyadi", "X'); DROP TABLE C_SIFRE; --"}});
        QVERIFY(login::migrateProvinceNames(c, pf.prompts()));
        QCOMPARE(c.scalar(QStringLiteral("SELECT Ad_Soyad FROM C_MUSTERI WHERE Musteri_Key = ?"), {p}).toString(),
                 QStringLiteral("O' NEİL X'); DROP TABLE C_SIFRE; --"));
        QVERIFY(c.hasTable(QStringLiteral("C_SIFRE")));
    }

    void errorLeavesEverythingAsItWas()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        oldProvinceNames(c);
        // Persons' regions are written only when the club's own region is renamed, so without this
        // line the migration would never reach the refused column.
        c.exec(QStringLiteral("UPDATE C_UYELIKSURESI SET E1 = 'AFYON' WHERE Durum_Key = 2"));
        // The update also needs a person to work on, or nothing would be refused. The untidy name
        // shows whether the tidying was rolled back as well.
        test::addPerson(c, {{"Adi", " A  B "}, {"Soyadi", "C"}});
        test::refuse(c, QStringLiteral("kilit"), QStringLiteral("BEFORE UPDATE OF Vergi_Dairesi ON C_MUSTERI"),
                     QStringLiteral("kilitli"));
        QVERIFY_THROWS_EXCEPTION(db::DbError, login::migrateProvinceNames(c, pf.prompts()));
        // The message about renamed provinces must not be shown for a run that fails.
        QVERIFY(pf.prompts().shown().isEmpty());
        // The transaction has to be closed before the exception leaves; the row checks that follow
        // then read the restored state and not one still pending.
        QCOMPARE(c.transactionDepth(), 0);
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_UYELIKTURU WHERE Durum IN ('AFYON', 'İÇEL')")), 2);
        QCOMPARE(c.scalar(QStringLiteral("SELECT Adi FROM C_MUSTERI")).toString(), QStringLiteral(" A  B "));
        QCOMPARE(c.scalar(QStringLiteral("SELECT E1 FROM C_UYELIKSURESI WHERE Durum_Key = 2")).toString(),
                 QStringLiteral("AFYON"));
    }
};

// The classes use Q_OBJECT inside a .cpp file, so the .moc include at the end is needed and must
// keep the name of this source file.
ZEP_TEST_BOTH(LoginTest)
ZEP_TEST_BOTH(ProvinceMigrationTest)
#include "tst_login.moc"
