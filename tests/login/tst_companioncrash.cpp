#include "data/db.h"
#include "data/reference.h"
#include "data/schema.h"
#include "login/login.h"
#include "person/companion.h"
#include "support/files.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

using namespace zep;

namespace {

// A companion set up as its own program leaves it: the number holder, a
// member kind and a member type.
std::unique_ptr<db::Connection> createCompanion(test::ProgramFolder& pf)
{
    auto vio = db::Connection::open(pf.programFile(QStringLiteral("Vio.MDB")), db::OpenMode::Create);
    db::schema::createCompanion(*vio);
    vio->exec(QStringLiteral("INSERT INTO C_MUSTERI (Musteri_Key, Vergi_Numarasi, Ad_Soyad) VALUES (1, '', 'SAYAÇ')"));
    vio->exec(
        QStringLiteral("INSERT INTO C_MUSTERI (Musteri_Key, Vergi_Numarasi, Ad_Soyad, Sokak) "
                       "VALUES (5, '999', 'MİSAFİR', '')"));
    vio->exec(QStringLiteral("INSERT INTO C_UYEKULLANICI (Durum_Key, Durum) VALUES (1, '-'), (3, 'ÜYE')"));
    vio->exec(QStringLiteral("INSERT INTO C_UYELIKTURU (Durum_Key, Durum, Tip1, Tip2) VALUES (1, 'YILLIK', '', '')"));
    vio->exec(QStringLiteral("UPDATE C_SAYI SET sayi = 5"));
    return vio;
}

// Every member row, column by column, and the counter.
QStringList dumpCompanion(db::Connection& vio)
{
    QStringList out;
    for (const QSqlRecord& r : vio.rows(QStringLiteral("SELECT * FROM C_MUSTERI ORDER BY Musteri_Key"))) {
        QStringList cols;
        for (int i = 0; i < r.count(); ++i)
            cols << r.value(i).toString();
        out << cols.join(u'|');
    }
    out << vio.scalar(QStringLiteral("SELECT sayi FROM C_SAYI")).toString();
    return out;
}

QString rootOf(test::ProgramFolder& pf)
{
    return QDir(pf.drive(u'C')).absoluteFilePath(QStringLiteral(".."));
}

}  // namespace

// The club database and the companion commit one after the other; a pending
// note in the club database keeps them in step across a crash.
class CompanionCrashTest : public QObject {
    Q_OBJECT
private slots:
    // Notes left by a save and a deletion whose companion writes never ran
    // are carried out at the next opening, and cleared.
    void pendingNotesAreReplayedAtTheNextOpening()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        db::addUser(c, QStringLiteral("YÖNETİCİ"), QStringLiteral("1234"), 1);
        auto vio = createCompanion(pf);
        const qint64 kept = test::addPerson(c, {{QStringLiteral("Adi"), QStringLiteral("KALAN")}});
        const qint64 gone = 77;
        vio->exec(QStringLiteral("INSERT INTO C_MUSTERI (Musteri_Key, Sokak, Ad_Soyad) VALUES (9, '77', 'GİDEN')"));
        {
            db::Transaction tx(c);
            const bool noted = person::notePendingMember(pf.context(), c, kept,
                                                         {{QStringLiteral("Ad_Soyad"), QStringLiteral("KALAN KİŞİ")},
                                                          {QStringLiteral("E63"), QStringLiteral("kalan@ornek.tr")}});
            QVERIFY(noted);
            QVERIFY(person::notePendingRemoval(pf.context(), c, gone));
            tx.commit();
        }

        login::Login l(pf.context());
        QCOMPARE(l.open(), login::Login::Opened::Ready);
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_VIO_BEKLEYEN")), 0);
        const auto member = vio->first(QStringLiteral("SELECT Ad_Soyad, E19, User FROM C_MUSTERI WHERE Sokak = ?"),
                                       {QString::number(kept)});
        QVERIFY(member);
        QCOMPARE(db::text(*member, QStringLiteral("Ad_Soyad")), QStringLiteral("KALAN KİŞİ"));
        QCOMPARE(db::text(*member, QStringLiteral("E19")), QStringLiteral("kalan@ornek.tr"));
        // The stamp of the save that noted it, not of the opening.
        QCOMPARE(db::text(*member, QStringLiteral("User")), QStringLiteral("YÖNETİCİ, 21.12.2026, 10:30"));
        QCOMPARE(vio->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Sokak = '77'")), 0);

        // Replaying twice changes nothing: the notes are gone.
        QCOMPARE(person::replayPendingCompanion(pf.context(), c), 0);
        QCOMPARE(vio->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Sokak = ?"), {QString::number(kept)}),
                 1);
    }

    // A companion that another program changed so that the program's writes
    // would do more than they say (a trigger that removes the other members,
    // a table that replaces rows on a conflict of its own) is checked before
    // it is written and left as it was; the person is told, and the pending
    // note stays for when the file is put right.
    void companionWithAPlantedChangeIsNotWritten_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("named");
        QTest::newRow("trigger removing members")
            << QStringList{QStringLiteral("CREATE TRIGGER temizle AFTER UPDATE ON C_MUSTERI BEGIN "
                                          "DELETE FROM C_MUSTERI WHERE Musteri_Key <> new.Musteri_Key; END")}
            << QStringLiteral("temizle");
        QTest::newRow("trigger on the counter")
            << QStringList{QStringLiteral("CREATE TRIGGER sayac AFTER UPDATE ON C_SAYI BEGIN "
                                          "DELETE FROM C_MUSTERI WHERE Musteri_Key = 5; END")}
            << QStringLiteral("sayac");
        QTest::newRow("view") << QStringList{QStringLiteral("CREATE VIEW V_UYE AS SELECT * FROM C_MUSTERI")}
                              << QStringLiteral("V_UYE");
        QTest::newRow("members replaced on a conflict of their own")
            << QStringList{QStringLiteral("CREATE TABLE C_MUSTERI_YENI (Musteri_Key INTEGER PRIMARY KEY, "
                                          "Vergi_Numarasi TEXT, No TEXT, Kullanici INTEGER, Vergi_Dairesi TEXT "
                                          "UNIQUE ON CONFLICT REPLACE, Ad_Soyad TEXT, Telefonlar TEXT, Adres TEXT, "
                                          "Semt TEXT, Sokak TEXT, Cadde TEXT, Ilce TEXT, Il TEXT, PostaKodu TEXT, "
                                          "E10 TEXT, E14 TEXT, E15 TEXT, E16 TEXT, E17 TEXT, E18 TEXT, E19 TEXT, "
                                          "Mahalle TEXT, M1 DATE, M2 DATE, M3 DATE, R1 TEXT, R2 TEXT, R3 TEXT, "
                                          "User TEXT, Tip INTEGER, A_S INTEGER)"),
                           QStringLiteral("INSERT INTO C_MUSTERI_YENI SELECT * FROM C_MUSTERI"),
                           QStringLiteral("DROP TABLE C_MUSTERI"),
                           QStringLiteral("ALTER TABLE C_MUSTERI_YENI RENAME TO C_MUSTERI")}
            << QStringLiteral("C_MUSTERI");
    }
    void companionWithAPlantedChangeIsNotWritten()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, named);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        std::unique_ptr<db::Connection> vio = createCompanion(pf);
        const QMap<QString, QString> first = {{QStringLiteral("Ad_Soyad"), QStringLiteral("ALİ YILMAZ")}};
        const QMap<QString, QString> second = {{QStringLiteral("Ad_Soyad"), QStringLiteral("AYŞE KAYA")}};
        QVERIFY(person::AktarmaVio(pf.context(), 1, first));
        QVERIFY(person::AktarmaVio(pf.context(), 2, second));
        QCOMPARE(vio->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), 4);
        // The change keeps the file's time as it was (a change within the
        // same tick of the clock, or a tool that sets the time back): only
        // the engine's change counter tells that the file is not the one
        // that passed.
        const QString vioFile = pf.programFile(QStringLiteral("Vio.MDB"));
        const QDateTime time = QFileInfo(vioFile).fileTime(QFileDevice::FileModificationTime);
        for (const QString& st : statements)
            vio->exec(st);
        {
            QFile f(vioFile);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
        }
        const QStringList before = dumpCompanion(*vio);
        vio.reset();
        const QByteArray bytes = test::readAll(pf.programFile(QStringLiteral("Vio.MDB")));

        pf.prompts().clear();
        QVERIFY(
            person::notePendingMember(pf.context(), c, 3, {{QStringLiteral("Ad_Soyad"), QStringLiteral("CAN ER")}}));
        QVERIFY(!person::AktarmaVio(pf.context(), 3, {{QStringLiteral("Ad_Soyad"), QStringLiteral("CAN ER")}}));
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Warning);
        QVERIFY2(pf.prompts().lastText().startsWith(QStringLiteral("Üyelik veritabanı güncellenemedi ...!\r")),
                 qPrintable(pf.prompts().lastText()));
        QVERIFY2(pf.prompts().lastText().contains(named), qPrintable(pf.prompts().lastText()));
        // An update of a member already there, and a removal, are refused alike.
        QVERIFY(!person::AktarmaVio(pf.context(), 1, first));
        QVERIFY(!person::ViodanSil(pf.context(), 2));
        QCOMPARE(test::readAll(pf.programFile(QStringLiteral("Vio.MDB"))), bytes);
        vio = db::Connection::open(pf.programFile(QStringLiteral("Vio.MDB")), db::OpenMode::ReadOnly);
        QCOMPARE(dumpCompanion(*vio), before);
        // The note waits for the next opening.
        QCOMPARE(person::replayPendingCompanion(pf.context(), c), 1);
    }

    // A child saving persons is killed at random moments (a fixed seed and a
    // fixed number of rounds). Afterwards the file is whole, every person is
    // whole, the counter matches, and after the next opening every person has
    // exactly one member row.
    void killedWhileSavingLeavesBothFilesInStep()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        db::addUser(c, QStringLiteral("YÖNETİCİ"), QStringLiteral("1234"), 1);
        std::unique_ptr<db::Connection> vio = createCompanion(pf);
        vio.reset();

        QRandomGenerator random(4242);
        const int rounds = 10;
        for (int round = 0; round < rounds; ++round) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QStringLiteral(ZEP_CRASH_CHILD), {rootOf(pf)});
            QVERIFY2(child.waitForStarted(30000), qPrintable(child.errorString()));
            while (!child.canReadLine())
                QVERIFY2(child.waitForReadyRead(30000), "the child did not start");
            QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));
            while (!child.canReadLine())
                QVERIFY2(child.waitForReadyRead(30000), "the child saved nothing");
            QCOMPARE(child.readLine().trimmed(), QByteArray("saved"));
            // Let it save for a while; the moment of the kill varies by round.
            QThread::msleep(20 + random.bounded(180));
            child.kill();
            QVERIFY(child.waitForFinished(30000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        }

        login::Login l(pf.context());
        QCOMPARE(l.open(), login::Login::Opened::Ready);
        db::Connection& club = *l.connection();
        QCOMPARE(club.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const qint64 persons = club.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI"));
        QVERIFY2(persons >= rounds, qPrintable(QString::number(persons)));

        // Every person whole: the columns the save writes first and last.
        QCOMPARE(club.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Ad_Soyad = Adi || ' YILMAZ' "
                                           "AND E16 = 'ZORVAN GENÇLİK SPOR KULÜBÜ' AND User IS NOT NULL "
                                           "AND M1 IS NOT NULL AND Klup_Yetkilisi = 'o'")),
                 persons);
        QCOMPARE(club.count(QStringLiteral("SELECT count(DISTINCT Adi) FROM C_MUSTERI")), persons);
        // The counter gave each person its key and no key twice.
        QCOMPARE(club.scalar(QStringLiteral("SELECT sayi_uye FROM C_SAYI")).toLongLong(),
                 club.scalar(QStringLiteral("SELECT max(Musteri_Key) FROM C_MUSTERI")).toLongLong());
        QCOMPARE(club.count(QStringLiteral("SELECT count(*) FROM C_VIO_BEKLEYEN")), 0);

        vio = db::Connection::open(pf.programFile(QStringLiteral("Vio.MDB")));
        QCOMPARE(vio->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QList<qint64> keys;
        for (const QSqlRecord& r : club.rows(QStringLiteral("SELECT Musteri_Key, Ad_Soyad FROM C_MUSTERI"))) {
            const QString key = QString::number(db::integer(r, QStringLiteral("Musteri_Key")));
            const db::Rows members = vio->rows(QStringLiteral("SELECT Ad_Soyad FROM C_MUSTERI WHERE Sokak = ?"), {key});
            QVERIFY2(members.size() == 1, qPrintable(key + QStringLiteral(": %1 members").arg(members.size())));
            QCOMPARE(db::text(members.first(), QStringLiteral("Ad_Soyad")), db::text(r, QStringLiteral("Ad_Soyad")));
        }
        // No member without a person, and the member counter matches.
        QCOMPARE(vio->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Sokak <> ''")), persons);
        QCOMPARE(vio->scalar(QStringLiteral("SELECT sayi FROM C_SAYI")).toLongLong(),
                 vio->scalar(QStringLiteral("SELECT max(Musteri_Key) FROM C_MUSTERI")).toLongLong());
    }
};

ZEP_TEST(CompanionCrashTest)
#include "tst_companioncrash.moc"
