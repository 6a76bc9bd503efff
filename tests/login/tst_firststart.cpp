/*
 * Tests the first start of a program folder that has no club database: making a new registry, or
 * restoring one from a backup, so that PLT.MDB appears only once it is whole. A test builds a
 * temporary program folder, queues answers for the prompts, drives FirstStart directly or through
 * its window, and then compares the folder's file list, the prompt texts and what Login makes of
 * the result. FirstStart keeps a working file from open() until it is destroyed, which is why
 * several tests put it in an inner block and list the folder after that block. Login then opens
 * the finished file independently, as the next program step would.
 */
#include "backup/texts.h"
#include "core/password.h"
#include "data/archive.h"
#include "data/clubs.h"
#include "data/filecheck.h"
#include "data/reference.h"
#include "login/firststart.h"
#include "login/login.h"
#include "login/texts.h"
#include "login/ui/tilkkurulum.h"
#include "login/ui/tsifre.h"
#include "support/fixture.h"
#include "support/testmain.h"
#include "support/typing.h"
#include "web/exchange.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

using namespace zep;
using login::ClubField;
using login::FirstStart;

namespace {

// Builds a club identity that passes the checks as it stands. Only the name and the region are
// parameters, because the refusal rows vary just these two; the other fields stay filled with
// plain values.
login::ClubValues club(const QString& name = QStringLiteral("DENEME ZORVAN SPOR KULÜBÜ"),
                       const QString& region = QStringLiteral("ANKARA"))
{
    login::ClubValues v;
    v[ClubField::Name] = name;
    v[ClubField::Region] = region;
    v[ClubField::Person] = QStringLiteral("AYŞE ÇELİK");
    v[ClubField::WorkPhone] = QStringLiteral("0312 111 22 33");
    v[ClubField::Address] = QStringLiteral("ATATÜRK BULVARI 12");
    v[ClubField::City] = QStringLiteral("ANKARA");
    return v;
}

// A null repeat means "same as the password", so user() gives a matching pair. An empty but
// non-null repeat is kept as it is: the row "no repeat" passes "", which becomes a non-null
// QString, and so really tests a repeat field left blank.
FirstStart::UserValues user(const QString& name = QStringLiteral("YÖNETİCİ"),
                            const QString& password = QStringLiteral("GİZLİ123"), const QString& repeat = QString())
{
    return FirstStart::UserValues{name, password, repeat.isNull() ? password : repeat};
}

// Everything in the program folder, so that a refusal can be seen to leave nothing behind.
QStringList folderFiles(test::ProgramFolder& pf)
{
    // Hidden and system files are listed too, so a leftover working file counts whatever its
    // attributes are. Sorting by name makes two listings comparable with a plain list comparison;
    // subfolders are not listed.
    return QDir(pf.programFile(QString())).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Passwords a program might be shipped with; none may open the new registry.
const QStringList kKnownDefaults = {QString(),
                                    QStringLiteral("1234"),
                                    QStringLiteral("123456"),
                                    QStringLiteral("0000"),
                                    QStringLiteral("ADMIN"),
                                    QStringLiteral("YÖNETİCİ"),
                                    QStringLiteral("ŞİFRE"),
                                    QStringLiteral("SIFRE")};

}  // namespace

// Qt Test runs the private slots as tests, and a slot named with _data supplies the rows for the
// slot of the same name. The class has no fields: a test makes its own ProgramFolder, so the tests
// can run alone or in another order.
class FirstStartTest : public QObject {
    Q_OBJECT
private slots:
    // Follows one registry from the empty folder to a logged-in administrator. The first block
    // makes the file, the middle part checks the file on disk, and the rest reads it back through
    // Login and through the tables.
    void madeRegistryPassesTheOpenCheckAndTakesTheChosenPassword()
    {
        test::ProgramFolder pf;
        const QStringList before = folderFiles(pf);
        web::Exchange ex;
        {
            FirstStart fs(pf.context(), ex);
            QVERIFY(fs.needed());
            QVERIFY(fs.open());
            // The program's own provinces, in the alphabet's order.
            QCOMPARE(fs.regions().size(), 81);
            // By plain character codes Ç (U+00C7) comes after D (U+0044), which would put DENİZLİ
            // first. The check holds only with Turkish ordering, where Ç follows C.
            QVERIFY(fs.regions().indexOf(QStringLiteral("ÇANAKKALE")) <
                    fs.regions().indexOf(QStringLiteral("DENİZLİ")));
            // Nothing takes the club database's name before the file is whole.
            QVERIFY(!QFile::exists(fs.databaseHost()));
            const FirstStart::Result r = fs.create(club(), user());
            QVERIFY(r.done);
            QCOMPARE(pf.prompts().texts(), QStringList{login::texts::kCreated});
            QVERIFY(!fs.needed());
        }
        // Listed after the block has ended, so the working file must be gone as well. The lists
        // are compared in order, so appending the name relies on PLT.MDB sorting after what was in
        // the folder before.
        QCOMPARE(folderFiles(pf), (QStringList(before) << QStringLiteral("PLT.MDB")));
        const QString file = pf.programFile(QStringLiteral("PLT.MDB"));
        QVERIFY(db::checkDatabaseFile(file));

        // Clears kCreated from the recorded prompts, so that the empty list expected below speaks
        // for the login alone.
        pf.prompts().clear();
        login::Login login(pf.context());
        QCOMPARE(login.open(), login::Login::Opened::Ready);
        QCOMPARE(pf.prompts().texts(), QStringList{});
        QCOMPARE(login.users().size(), 1);
        QCOMPARE(login.users().first().keyNo, 1);
        QCOMPARE(login.users().first().name, QStringLiteral("YÖNETİCİ"));
        // The club identity is there: the club identity window does not open again after the login.
        QVERIFY(!login.newClub());
        // Eight refused attempts here and one below go to the same Login object before the right
        // password is tried, so the test also expects that nine wrong passwords do not shut the
        // user out.
        for (const QString& p : kKnownDefaults)
            QCOMPARE(login.enter(QStringLiteral("YÖNETİCİ"), p), login::Login::Attempt::WrongPassword);
        // The right password without its last character, GİZLİ12 for GİZLİ123, must fail; this
        // would catch a comparison that accepts a matching beginning.
        QCOMPARE(login.enter(QStringLiteral("YÖNETİCİ"), QStringLiteral("GİZLİ12")),
                 login::Login::Attempt::WrongPassword);
        QCOMPARE(login.enter(QStringLiteral("YÖNETİCİ"), QStringLiteral("GİZLİ123")), login::Login::Attempt::LoggedIn);
        QVERIFY(pf.session().admin);

        // The record holds what was typed; the password only as its hash.
        db::Connection& c = *login.connection();
        const auto row = db::clubIdentity(c);
        // QVERIFY leaves the test function when it fails, so the row is dereferenced below only if
        // a club identity was found.
        QVERIFY(row);
        // The column names do not follow the field names: ClubField::Name is stored in Durum,
        // Region in E1, Person in Ad_Soyad and Address in Cadde.
        QCOMPARE(db::text(*row, QStringLiteral("Durum")), QStringLiteral("DENEME ZORVAN SPOR KULÜBÜ"));
        QCOMPARE(db::text(*row, QStringLiteral("E1")), QStringLiteral("ANKARA"));
        QCOMPARE(db::text(*row, QStringLiteral("Ad_Soyad")), QStringLiteral("AYŞE ÇELİK"));
        QCOMPARE(db::text(*row, QStringLiteral("Cadde")), QStringLiteral("ATATÜRK BULVARI 12"));
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_SIFRE")), 1);
        const QString stored = c.scalar(QStringLiteral("SELECT Sifre FROM C_SIFRE")).toString();
        QVERIFY(password::isHash(stored));
        QVERIFY(!stored.contains(QStringLiteral("GİZLİ123")));
        // A new registry starts without any person; the restore test counts the same table and
        // expects the one person from its backup.
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), 0);
    }

    // A row streams its values in the order of the addColumn calls, so a new column has to be
    // added in the same place in each row.
    void refusalsLeaveNoFile_data()
    {
        QTest::addColumn<QString>("clubName");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("onClub");
        // Holds a ClubField or a UserField as an int; onClub tells which of the two enums the
        // number belongs to, since equal numbers can occur in both.
        QTest::addColumn<int>("focus");
        const QString good = QStringLiteral("DENEME ZORVAN SPOR KULÜBÜ");
        const QString pw = QStringLiteral("GİZLİ123");
        const QString name = QStringLiteral("YÖNETİCİ");
        using F = FirstStart::UserField;
        // The club's checks come first, as the club identity window makes them.
        QTest::newRow("no club name") << ""
                                      << "ANKARA" << name << pw << pw << login::texts::kNoClubName << true
                                      << int(ClubField::Name);
        // The user name and passwords are missing here as well, yet the expected message is the
        // one about the club name. That fixes the order: the user's fields are not judged until
        // the club's have passed.
        QTest::newRow("club name of nine") << "ABCDEFGHI"
                                           << "ANKARA" << QString() << QString() << QString()
                                           << login::texts::kShortName << true << int(ClubField::Name);
        QTest::newRow("slash in club name")
            << "ZORVAN/SPOR KULÜBÜ"
            << "ANKARA" << name << pw << pw << login::texts::kSlashes << true << int(ClubField::Name);
        QTest::newRow("no region") << good << "" << name << pw << pw << login::texts::kNoRegion << true
                                   << int(ClubField::Region);
        QTest::newRow("no user") << good << "ANKARA"
                                 << "" << pw << pw << login::texts::kNoUserName << false << int(F::Name);
        QTest::newRow("user with a leading blank")
            << good << "ANKARA"
            << " YÖNETİCİ" << pw << pw << login::texts::kUserNameBlank << false << int(F::Name);
        QTest::newRow("user with a trailing blank")
            << good << "ANKARA"
            << "YÖNETİCİ " << pw << pw << login::texts::kUserNameBlank << false << int(F::Name);
        QTest::newRow("no password") << good << "ANKARA" << name << ""
                                     << "" << login::texts::kNoPassword << false << int(F::Password);
        // GİZLİ has five characters but seven bytes in UTF-8. It must be refused against the
        // minimum of 6, so the length has to be counted in characters and not in bytes.
        QTest::newRow("password one short")
            << good << "ANKARA" << name << "GİZLİ"
            << "GİZLİ" << login::texts::kShortPassword.arg(6) << false << int(F::Password);
        // YÖNETİCİ has eight characters and so passes the length check, and the repeat matches;
        // being equal to the user name is the only reason left to refuse it.
        QTest::newRow("password is the user name")
            << good << "ANKARA"
            << "YÖNETİCİ"
            << "YÖNETİCİ"
            << "YÖNETİCİ" << login::texts::kPasswordIsName << false << int(F::Password);
        QTest::newRow("repeat differs") << good << "ANKARA" << name << pw << "GİZLİ124"
                                        << login::texts::kPasswordsDiffer << false << int(F::Repeat);
        QTest::newRow("no repeat") << good << "ANKARA" << name << pw << "" << login::texts::kPasswordsDiffer << false
                                   << int(F::Repeat);
    }
    // Each row sends one bad input through create() and checks the message, the field to focus and
    // that a registry is still needed. It then repeats create() with good input on the same
    // object, to show that a refusal does not spoil the working file.
    void refusalsLeaveNoFile()
    {
        QFETCH(QString, clubName);
        QFETCH(QString, region);
        QFETCH(QString, userName);
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        QFETCH(QString, message);
        QFETCH(bool, onClub);
        QFETCH(int, focus);
        test::ProgramFolder pf;
        const QStringList before = folderFiles(pf);
        web::Exchange ex;
        {
            FirstStart fs(pf.context(), ex);
            QVERIFY(fs.open());
            const FirstStart::Result r = fs.create(club(clubName, region), user(userName, password, repeat));
            QVERIFY(!r.done);
            QCOMPARE(r.onClub, onClub);
            // Only the member that belongs to the side at fault is compared: r.club when a club
            // field was refused, otherwise r.user.
            QCOMPARE(onClub ? int(r.club) : int(r.user), focus);
            QCOMPARE(pf.prompts().texts(), QStringList{message});
            QCOMPARE(pf.prompts().lastKind(), MessageKind::Error);
            QVERIFY(fs.needed());

            // Put right, the same window makes the registry.
            pf.prompts().clear();
            // open() is not called again, so the refused call must have left FirstStart ready for
            // another attempt.
            QVERIFY(fs.create(club(), user()).done);
            QCOMPARE(pf.prompts().texts(), QStringList{login::texts::kCreated});
        }
        QCOMPARE(folderFiles(pf), (QStringList(before) << QStringLiteral("PLT.MDB")));
        login::Login login(pf.context());
        QCOMPARE(login.open(), login::Login::Opened::Ready);
        // Exactly one user shows that the refused attempt left no user row behind in the file that
        // the second attempt completed.
        QCOMPARE(login.users().size(), 1);
        QCOMPARE(login.enter(QStringLiteral("YÖNETİCİ"), QStringLiteral("GİZLİ123")), login::Login::Attempt::LoggedIn);
    }

    // The accepting side of the length limit: ŞİFRE1 has exactly six characters, while the five of
    // GİZLİ are refused in the rows above.
    void passwordOfExactlyTheShortestLength()
    {
        test::ProgramFolder pf;
        web::Exchange ex;
        FirstStart fs(pf.context(), ex);
        // create() is called here without open() before it and must still succeed, so it cannot
        // rely on the caller having prepared the working file.
        QVERIFY(fs.create(club(), user(QStringLiteral("AHMET"), QStringLiteral("ŞİFRE1"))).done);
        login::Login login(pf.context());
        QCOMPARE(login.open(), login::Login::Opened::Ready);
        QCOMPARE(login.enter(QStringLiteral("AHMET"), QStringLiteral("ŞİFRE1")), login::Login::Attempt::LoggedIn);
    }

    void leftWithoutCreatingLeavesNothing()
    {
        test::ProgramFolder pf;
        const QStringList before = folderFiles(pf);
        web::Exchange ex;
        {
            FirstStart fs(pf.context(), ex);
            QVERIFY(fs.open());
            // Proves that open() really put something into the folder; without this the comparison
            // after the block would also pass if open() did nothing.
            QVERIFY(folderFiles(pf) != before);  // the working file
        }
        QCOMPARE(folderFiles(pf), before);
    }

    void aRegistryThereNeedsNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("as written") << "PLT.MDB";
        // File names are matched without regard to case.
        QTest::newRow("lower case") << "plt.mdb";
    }
    void aRegistryThereNeedsNothing()
    {
        QFETCH(QString, name);
        test::ProgramFolder pf;
        pf.createClubDatabase();
        // The connection is closed first because some platforms, Windows among them, do not rename
        // a file that is in use.
        pf.club().close();
        // The file goes through the name x because QFile::rename refuses a target that already
        // exists. In the row "as written" the target is the file's own name, and on a file system
        // that ignores case plt.mdb would also name the existing file.
        QVERIFY(QFile::rename(pf.programFile(QStringLiteral("PLT.MDB")), pf.programFile(QStringLiteral("x"))));
        QVERIFY(QFile::rename(pf.programFile(QStringLiteral("x")), pf.programFile(name)));
        web::Exchange ex;
        FirstStart fs(pf.context(), ex);
        QVERIFY(!fs.needed());
    }

    // Covers two starts racing for the same folder. The registry that got there first wins, and
    // the one prepared in this window must not overwrite it.
    void registryMadeMeanwhileIsKept()
    {
        test::ProgramFolder pf;
        web::Exchange ex;
        FirstStart fs(pf.context(), ex);
        QVERIFY(fs.open());
        // Another start of the program made its own while this window was open.
        db::Connection& other = pf.createClubDatabase();
        db::addUser(other, QStringLiteral("BAŞKA"), QStringLiteral("BAŞKA123"), 1);
        // Takes the other registry's bytes before create() runs. If the file cannot be read the
        // result is an empty array, which would then fail to match the contents read at the end.
        const QByteArray theirs = [&] {
            QFile f(pf.programFile(QStringLiteral("PLT.MDB")));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const FirstStart::Result r = fs.create(club(), user());
        // The call still reports done, because the folder now has a registry and the program can
        // go on to the login; only the message differs from kCreated.
        QVERIFY(r.done);
        QCOMPARE(pf.prompts().texts(), QStringList{login::texts::kMadeMeanwhile});
        QFile f(pf.programFile(QStringLiteral("PLT.MDB")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), theirs);
    }

    void restoresABackup_data()
    {
        QTest::addColumn<bool>("archive");
        QTest::newRow("Vud.zip") << true;
        QTest::newRow("Backup.mdb") << false;
    }
    // Restores the same database once from a zip archive and once from a bare file. The user and
    // the single person put into the source are what the checks after the restore look for.
    void restoresABackup()
    {
        QFETCH(bool, archive);
        // The backup: another installation's club database with its own user.
        test::ProgramFolder source;
        db::Connection& s = source.createClubDatabase();
        db::addUser(s, QStringLiteral("KULÜP"), QStringLiteral("YEDEK99"), 1);
        test::addPerson(s, {{"Adi", "ALİ"}});
        // Closed before the file is packed or copied below, so that no connection still has it
        // open at that moment.
        s.close();

        test::ProgramFolder pf;
        const QString backup = pf.drive(u'A') + (archive ? QStringLiteral("/Vud.zip") : QStringLiteral("/Backup.mdb"));
        if (archive)
            QVERIFY(
                archive::packFile(backup, QStringLiteral("Backup.mdb"), source.programFile(QStringLiteral("PLT.MDB")))
                    .ok);
        else
            QVERIFY(QFile::copy(source.programFile(QStringLiteral("PLT.MDB")), backup));
        web::Exchange ex;
        {
            FirstStart fs(pf.context(), ex);
            QVERIFY(fs.open());
            // The answers are queued before the call: first the path for the file picker, then yes
            // to the confirmation. allAnswersUsed() afterwards proves that both were really asked
            // for.
            pf.prompts().answerFile(backup);
            pf.prompts().answer(true);
            QVERIFY(fs.restore());
            QVERIFY(pf.prompts().allAnswersUsed());
            const QStringList texts = pf.prompts().texts();
            // One question and one closing message; the file picker adds no text. The question
            // names the number of people in the backup, here 1 from the single addPerson call.
            QCOMPARE(texts.size(), 2);
            QVERIFY(texts[0].contains(QStringLiteral("kulübünün 1 kişilik yedeği")));
            QCOMPARE(texts[1], login::texts::kRestored);
        }
        // The working file of the new registry went; only the restored one is there.
        QCOMPARE(folderFiles(pf).filter(QStringLiteral("kurulum-")), QStringList{});
        login::Login login(pf.context());
        QCOMPARE(login.open(), login::Login::Opened::Ready);
        QCOMPARE(login.enter(QStringLiteral("KULÜP"), QStringLiteral("YEDEK99")), login::Login::Attempt::LoggedIn);
        QCOMPARE(login.connection()->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), 1);
    }

    void restoreRefusedDeclinedOrCancelled_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("not a backup") << "junk";
        QTest::newRow("no club identity") << "empty";
        QTest::newRow("declined") << "declined";
        QTest::newRow("picker cancelled") << "cancelled";
    }
    // Four ways a restore can end without a registry. Two are refused with an error before any
    // question, one is declined at the question, and one stops at the file picker; in all four the
    // folder must look as it did before.
    void restoreRefusedDeclinedOrCancelled()
    {
        QFETCH(QString, what);
        test::ProgramFolder source;
        // The second argument is false only for the row "empty", which gives a real database
        // without a club identity. Such a file can be opened, so the refusal has to come from
        // looking at its contents.
        db::Connection& s = source.createClubDatabase(true, what != QLatin1String("empty"));
        s.close();
        test::ProgramFolder pf;
        const QString backup = pf.drive(u'A') + QStringLiteral("/Backup.mdb");
        if (what == QLatin1String("junk")) {
            QFile f(backup);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 4096 equal bytes give a file that has a size and the right name but no database
            // structure.
            f.write(QByteArray(4096, 'x'));
        } else {
            QVERIFY(QFile::copy(source.programFile(QStringLiteral("PLT.MDB")), backup));
        }
        // Taken after the backup is in place, so the backup itself cannot show up as a difference.
        const QStringList before = folderFiles(pf);
        web::Exchange ex;
        {
            FirstStart fs(pf.context(), ex);
            pf.prompts().answerFile(what == QLatin1String("cancelled") ? QString() : backup);
            // Only "declined" gets as far as the yes or no question. An answer queued for the
            // other rows would stay unused and fail the allAnswersUsed() check.
            if (what == QLatin1String("declined"))
                pf.prompts().answer(false);
            QVERIFY(!fs.restore());
            QVERIFY(pf.prompts().allAnswersUsed());
            const QStringList texts = pf.prompts().texts();
            if (what == QLatin1String("junk") || what == QLatin1String("empty")) {
                QCOMPARE(texts.size(), 1);
                // Only the beginning is compared, which leaves room for a reason after the fixed
                // text.
                QVERIFY(texts[0].startsWith(backup::text::kRestoreRefused));
                QCOMPARE(pf.prompts().lastKind(), MessageKind::Error);
            } else if (what == QLatin1String("declined")) {
                QCOMPARE(texts.size(), 1);
                QVERIFY(pf.prompts().lastWasQuestion());
            } else {
                QCOMPARE(texts, QStringList{});
            }
            QVERIFY(fs.needed());
        }
        QCOMPARE(folderFiles(pf), before);
    }

    // The login window of an installed program runs the first start before
    // anything else; leaving it ends the program without the missing-database message.
    void loginWindowLeftAtTheFirstStart()
    {
        test::ProgramFolder pf;
        login::TSifre w(pf.context());
        int asked = 0;
        // The callback stands in for the first-start window and returns false, as when the user
        // leaves it. The counter shows that run() asks once and does not ask again after the
        // refusal.
        w.firstStart = [&] {
            ++asked;
            return false;
        };
        QCOMPARE(w.run(), login::LoginState::DatabaseMissing);
        QCOMPARE(asked, 1);
        QCOMPARE(pf.prompts().texts(), QStringList{});

        // Without the first start (a program folder laid out by hand) the message stays.
        login::TSifre plain(pf.context());
        QCOMPARE(plain.run(), login::LoginState::DatabaseMissing);
        QCOMPARE(pf.prompts().texts(), QStringList{login::texts::kDatabaseMissing});
    }

    // Typed as a person types: lower case turned into Turkish capitals in every
    // field, the password too, so that the one typed at the login matches.
    void windowTypedByKeys()
    {
        test::ProgramFolder pf;
        web::Exchange ex;
        login::TIlkKurulum w(pf.context(), ex);
        QVERIFY(w.logic().open());
        // The list is filled here by the test, from the regions that the window's own logic read
        // after open().
        w.regions()->addItems(w.logic().regions());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        test::typeText(w.field(ClubField::Name), QStringLiteral("deneme zorvan spor kulübü"));
        QCOMPARE(w.field(ClubField::Name)->text(), QStringLiteral("DENEME ZORVAN SPOR KULÜBÜ"));
        // Enter on the empty region field goes to the list; Enter there chooses.
        QTest::keyClick(w.field(ClubField::Region), Qt::Key_Return);
        // The list searches by typed prefix, and the keys add up when they follow quickly. ANKARA
        // and ANTALYA share their first two letters, so the K decides.
        QTest::keyClicks(w.regions(), QStringLiteral("ANK"));
        QTest::keyClick(w.regions(), Qt::Key_Return);
        QCOMPARE(w.field(ClubField::Region)->text(), QStringLiteral("ANKARA"));
        test::typeText(w.userName(), QStringLiteral("yönetici"));
        test::typeText(w.password(), QStringLiteral("gizli123"));
        test::typeText(w.repeat(), QStringLiteral("gizli123"));
        // The Turkish capital of i is İ. Ordinary capitals would give GIZLI123, which is a
        // different password from the GİZLİ123 entered at the login below.
        QCOMPARE(w.password()->text(), QStringLiteral("GİZLİ123"));
        // Enter in the last field submits the form. The window was opened with show() and not
        // exec(), so the outcome is read from result().
        QTest::keyClick(w.repeat(), Qt::Key_Return);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(pf.prompts().texts(), QStringList{login::texts::kCreated});

        login::Login login(pf.context());
        QCOMPARE(login.open(), login::Login::Opened::Ready);
        QCOMPARE(login.enter(QStringLiteral("YÖNETİCİ"), QStringLiteral("GİZLİ123")), login::Login::Attempt::LoggedIn);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated moc code has to be included after
// the class definition, as the last line does; without it the meta-object would be missing at link
// time.
ZEP_TEST(FirstStartTest)
#include "tst_firststart.moc"
