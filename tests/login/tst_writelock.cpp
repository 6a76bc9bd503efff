#include "data/db.h"
#include "person/personfixture.h"
#include "person/save.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QElapsedTimer>
#include <QTest>

#include <sqlite3.h>

#ifdef __linux__
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace zep;

namespace {

#ifdef __linux__
// Another process holding the club database's write lock for a while, as
// another program writing to the same file does: it says when it holds the
// lock, holds it for the given time, then commits and ends.
class LockHolder {
public:
    LockHolder(const QString& file, int holdMs)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const QByteArray path = file.toUtf8();
        pid_ = fork();
        pidSeen_ = pid_;
        if (pid_ == 0) {
            close(fds[0]);
            sqlite3* db = nullptr;
            char ok = 'n';
            if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK)
                ok = 'y';
            if (write(fds[1], &ok, 1) != 1)
                _exit(3);
            if (ok == 'y') {
                usleep(useconds_t(holdMs) * 1000);
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            }
            sqlite3_close(db);
            _exit(ok == 'y' ? 0 : 2);
        }
        close(fds[1]);
        if (pid_ > 0) {
            pollfd p{fds[0], POLLIN, 0};
            char got = 0;
            locked_ = poll(&p, 1, 10000) == 1 && read(fds[0], &got, 1) == 1 && got == 'y';
        }
        close(fds[0]);
    }
    ~LockHolder() { finish(); }
    bool locked() const { return locked_; }
    qint64 pid() const { return pidSeen_; }
    // Waits until the other process has ended; true when it committed.
    bool finish()
    {
        if (pid_ <= 0)
            return false;
        int status = 0;
        const bool ended = waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = -1;
    qint64 pidSeen_ = -1;
    bool locked_ = false;
};
#endif

}  // namespace

// A save while another program writes to the club database waits for its
// lock as long as the busy timeout allows; when the wait runs out, the save
// is refused with a Turkish message that says another program holds the
// file, and nothing of it is written.
class WriteLockTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { db::setBusyTimeout(5000); }

    void saveWaitsForAnotherProgram_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("saved");
        QTest::newRow("lock shorter than the wait") << 400 << 8000 << true;
        QTest::newRow("lock longer than the wait") << 3000 << 300 << false;
    }
    void saveWaitsForAnotherProgram()
    {
#ifdef __linux__
        QFETCH(int, holdMs);
        QFETCH(int, timeoutMs);
        QFETCH(bool, saved);
        db::setBusyTimeout(timeoutMs);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        test::addPerson(c, {{ QStringLiteral("Adi"), QStringLiteral("ESKİ") }});
        const QString file = pf.programFile(QStringLiteral("PLT.MDB"));

        person::FormState s = test::regionPerson();
        test::RecordingView view;
        LockHolder other(file, holdMs);
        QVERIFY(other.locked());
        QElapsedTimer waited;
        waited.start();
        const bool ok = person::savePerson(pf.context(), c, s, view);
        const qint64 elapsed = waited.elapsed();
        QVERIFY(other.finish());
        QCOMPARE(ok, saved);
        if (saved) {
            // It waited for the other program rather than failing at once.
            QVERIFY2(elapsed >= holdMs / 2, qPrintable(QString::number(elapsed)));
            QCOMPARE(pf.prompts().lastText(), QStringLiteral("Bilgiler Kaydedildi ...!"));
            QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI WHERE Ad_Soyad = 'ALİ YILMAZ'")), 1);
            return;
        }
        QCOMPARE(pf.prompts().lastKind(), MessageKind::Error);
        const QString text = pf.prompts().lastText();
        QVERIFY2(text.startsWith(QStringLiteral("Bilgiler kaydedilemedi ...!\rVeritabanını başka bir program (")),
                 qPrintable(text));
        // The other program by its name and process, and the time waited.
        QVERIFY2(text.contains(QStringLiteral("süreç %1)").arg(other.pid())), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("300 milisaniye beklendi")), qPrintable(text));
        QVERIFY(!pf.prompts().lastText().contains(QLatin1String("locked")));
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), 1);
        QCOMPARE(s.personKey, 0);
        // Once the other program is done the same save goes through.
        QVERIFY(person::savePerson(pf.context(), c, s, view));
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_MUSTERI")), 2);
#else
        QSKIP("needs fork");
#endif
    }

    // Every write transaction of the program takes the lock as it begins,
    // reads first or not: a transaction that only read so far could not wait.
    void transactionTakesTheLockAtItsStart()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        auto other = db::Connection::open(c.path());
        db::setBusyTimeout(100);
        auto third = db::Connection::open(c.path());
        {
            db::Transaction tx(c);
            // Nothing written yet, and still no other writer can begin.
            QVERIFY_THROWS_EXCEPTION(db::DbError, db::Transaction{*third});
            tx.commit();
        }
        db::Transaction tx(*other);
        other->exec(QStringLiteral("UPDATE C_SAYI SET sayi_uye = 7"));
        tx.commit();
        QCOMPARE(c.count(QStringLiteral("SELECT sayi_uye FROM C_SAYI")), 7);
    }
};

ZEP_TEST(WriteLockTest)

#include "tst_writelock.moc"
