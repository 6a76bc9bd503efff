// A second (third, fourth) program on the same registry, for the tests of
// several processes: it works on the program folder given through the
// program's own logic (the login's opening, the person save, the person
// list's deletion, the recycle bin) and says on its standard output, one
// line each, what it has done once it is done ("saved 12 ALİ5 YILMAZ").
// A line is written only after the action's commit, so every line is a
// confirmation the person at the screen would have seen; the changes,
// deletions and bring-backs are also announced before they start
// ("updating", "deleting", "restoring"), so that one cut off by a kill is
// known.
//
//   registrydriver ROOT save TAG      new persons and changes, until stopped
//   registrydriver ROOT bin           deletes the seed persons ("TOHUM...")
//                                     into the bin and brings them back
//   registrydriver ROOT open          the login's opening and a search
//   registrydriver ROOT restore-stop ID
//                                     brings the bin row back and stops dead
//                                     between the commit and the photo's move
//   registrydriver ROOT hold FILE [spill]
//                                     holds a write transaction on the file
//                                     with a row written, until told
//   registrydriver ROOT read FILE     holds a read transaction on the file,
//                                     until told
//   registrydriver ROOT crash FILE    a transaction spilled into the file,
//                                     then waits to be killed
//   registrydriver ROOT backup        backs the registry up onto drive D
//                                     through the backup window's logic,
//                                     one backup after another
//   registrydriver ROOT restore-backup
//                                     puts the newest backup of drive D in
//                                     place through the same window, once
//
// ZEP_DRIVER_FILE_LIMIT (bytes), when set, is the largest file the driver
// may write: a write past it ends the driver there (SIGXFSZ), as a kill in
// the middle of writing that file would.
//
// "save", "bin", "open" and "backup" run until their standard input ends (or they are
// killed); the others as said. Each random choice comes from the seed of the
// command line's last number (default 1), so a run can be played again.
#include "backup/backup.h"
#include "backup/texts.h"
#include "core/clock.h"
#include "core/context.h"
#include "data/db.h"
#include "list/personlist.h"
#include "list/recyclebin.h"
#include "login/login.h"
#include "person/personfixture.h"
#include "person/save.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace zep;

namespace {

// Answers every question "Evet" and keeps the last message, which the
// opening's refusals are read from.
class Yes final : public Prompts {
public:
    QString last;
    MessageKind lastKind = MessageKind::Plain;
    void message(MessageKind kind, const QString& text) override
    {
        last = text;
        lastKind = kind;
    }
    bool confirm(const Question&) override { return true; }
    QString openFileName(const FileRequest&) override { return {}; }
    QString saveFileName(const FileRequest&) override { return {}; }
    bool openWithSystem(const QString&) override { return true; }
    GradeAnswer gradeEntry(const GradeRequest&) override { return {}; }
    LicenceAnswer licenceEntry(const LicenceRequest&) override { return {}; }
    std::optional<QString> titleEntry(TitleDialog) override { return QString(); }
};

void say(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The standard input has ended: the test is done with this process.
bool told()
{
    pollfd p{0, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    char c;
    return ::read(0, &c, 1) <= 0;
}

struct Program {
    explicit Program(const QString& root)
        : clock(QDateTime(QDate(2026, 12, 21), QTime(10, 30))),
          user(root + QStringLiteral("/user.ini")),
          install(root + QStringLiteral("/C/CO/TRN_PROG/ZEP.INI"))
    {
        edition.regionMode = true;
        session.userName = QStringLiteral("YÖNETİCİ");
        session.loggedIn = true;
        volumes.set(u'A', root + QStringLiteral("/A"));
        volumes.set(u'C', root + QStringLiteral("/C"));
        volumes.set(u'D', root + QStringLiteral("/D"));
    }
    Yes prompts;
    FixedClock clock;
    Edition edition;
    Session session;
    Volumes volumes;
    Settings user;
    Settings install;
    Context ctx{prompts, clock, edition, session, volumes, user, install};

    // The login's opening; null (and a line saying why) when it refused.
    db::Connection* open(login::Login& l)
    {
        const login::Login::Opened o = l.open();
        if (o == login::Login::Opened::Ready && l.connection())
            return l.connection();
        QString text = prompts.last;
        text.replace(u'\r', u' ');
        say(QStringLiteral("refused %1 %2").arg(int(o)).arg(text));
        return nullptr;
    }
};

int save(Program& p, const QString& tag)
{
    login::Login l(p.ctx);
    db::Connection* c = p.open(l);
    if (!c)
        return 3;
    QList<person::FormState> mine;
    for (int n = 0; !told(); ++n) {
        test::RecordingView view;
        if (n % 3 == 2 && !mine.isEmpty()) {
            person::FormState& s = mine[n % mine.size()];
            const QString phone = QStringLiteral("0312 %1").arg(n);
            s.set(QStringLiteral("Telefonlar"), phone);
            // Announced first: a change cut off after its commit may be there.
            say(QStringLiteral("updating %1 %2").arg(s.personKey).arg(phone));
            if (person::savePerson(p.ctx, *c, s, view))
                say(QStringLiteral("updated %1 %2").arg(s.personKey).arg(phone));
            continue;
        }
        person::FormState s = test::regionPerson();
        s.set(QStringLiteral("Adi"), QStringLiteral("%1%2").arg(tag).arg(n));
        if (person::savePerson(p.ctx, *c, s, view)) {
            say(QStringLiteral("saved %1 %2").arg(s.personKey).arg(s.field(QStringLiteral("Ad_Soyad"))));
            mine.append(s);
        }
    }
    return 0;
}

int bin(Program& p, quint32 seed)
{
    login::Login l(p.ctx);
    db::Connection* c = p.open(l);
    if (!c)
        return 3;
    QRandomGenerator random(seed);
    list::PersonList people(p.ctx, *c);
    while (!told()) {
        const db::Rows seeds =
            c->rows(QStringLiteral("SELECT Musteri_Key, Adi FROM C_MUSTERI WHERE Adi LIKE 'TOHUM%' ORDER BY "
                                   "Musteri_Key"));
        const QList<list::DeletedPerson> inBin = list::RecycleBin(p.ctx, *c).list();
        // Deletes as often as the seeds are in the registry, else brings
        // one back: about half of them are in the bin at any time.
        const quint32 all = quint32(seeds.size() + inBin.size());
        if (!seeds.isEmpty() && (inBin.isEmpty() || random.bounded(all) < quint32(seeds.size()))) {
            const QSqlRecord& r = seeds.at(int(random.bounded(quint32(seeds.size()))));
            const qint64 key = db::integer(r, QStringLiteral("Musteri_Key"));
            people.open();
            people.setNameCriterion(db::text(r, QStringLiteral("Adi")));
            people.search();
            people.model().fetchAll();
            const int row = people.model().rowOfKey(key);
            if (row < 0)
                continue;
            people.setCurrentRow(row);
            say(QStringLiteral("deleting %1").arg(key));
            p.prompts.last.clear();
            people.KayitSil();
            if (p.prompts.last == QStringLiteral("Kayıt Silindi ...!"))
                say(QStringLiteral("deleted %1").arg(key));
        } else if (!inBin.isEmpty()) {
            const list::DeletedPerson& d = inBin.at(int(random.bounded(quint32(inBin.size()))));
            say(QStringLiteral("restoring %1").arg(d.key));
            if (list::RecycleBin(p.ctx, *c).restore(d.id))
                say(QStringLiteral("restored %1").arg(d.key));
        }
    }
    return 0;
}

int openLoop(Program& p)
{
    for (int n = 0; !told(); ++n) {
        login::Login l(p.ctx);
        db::Connection* c = p.open(l);
        if (!c)
            continue;
        list::PersonList people(p.ctx, *c);
        people.open();
        people.setNameCriterion(QStringLiteral("A"));
        people.search();
        people.model().fetchAll();
        say(QStringLiteral("opened %1 %2").arg(people.count()).arg(people.model().rowCount()));
    }
    return 0;
}

int backupLoop(Program& p)
{
    login::Login l(p.ctx);
    db::Connection* c = p.open(l);
    if (!c)
        return 3;
    for (int n = 1; !told(); ++n) {
        backup::Backup b(p.ctx, *c);
        b.open();
        b.chooseDrive(u'D');
        QEventLoop wait;
        QObject::connect(&b, &backup::Backup::finished, &wait, &QEventLoop::quit);
        say(QStringLiteral("backing up %1").arg(n));
        b.save();
        if (b.busy())
            wait.exec();
        if (!b.archiveWritten()) {
            say(QStringLiteral("refused %1").arg(b.instruction()));
            return 4;
        }
        say(QStringLiteral("backed up %1 %2").arg(n).arg(c->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI"))));
    }
    return 0;
}

int restoreBackup(Program& p)
{
    login::Login l(p.ctx);
    db::Connection* c = p.open(l);
    if (!c)
        return 3;
    backup::Backup b(p.ctx, *c);
    b.open();
    b.chooseDrive(u'D');
    say(QStringLiteral("restoring"));
    if (!b.restore() || p.prompts.last != backup::text::kRestored) {
        say(QStringLiteral("refused %1").arg(p.prompts.last));
        return 4;
    }
    say(QStringLiteral("restored %1").arg(c->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI"))));
    char ch;
    while (::read(0, &ch, 1) > 0) {
    }
    return 0;
}

int restoreAndStop(Program& p, qint64 id)
{
    login::Login l(p.ctx);
    db::Connection* c = p.open(l);
    if (!c)
        return 3;
    list::RecycleBin bin(p.ctx, *c);
    bin.afterCommit = [](qint64 key) {
        say(QStringLiteral("committed %1").arg(key));
        ::raise(SIGKILL);
    };
    bin.restore(id);
    return 4;  // the stop did not come
}

// A write transaction of another program: a row written (so its journal is
// there and not empty), and with "spill" more than its page cache holds, so
// that some of its pages are in the file already and it holds the file's
// exclusive lock; held until a line comes on the standard input.
int hold(const QString& file, bool spill)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO C_TURNUVA (Turnuva_Key, Adi) VALUES (777, 'BAŞKA PROGRAM')",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return 3;
    if (spill && sqlite3_exec(db,
                              "PRAGMA cache_size = 5; UPDATE C_MUSTERI SET Adres = 'BAŞKA PROGRAMIN ADRESİ ' || "
                              "Musteri_Key",
                              nullptr, nullptr, nullptr) != SQLITE_OK)
        return 3;
    say(QStringLiteral("holding"));
    char c;
    while (::read(0, &c, 1) == 1 && c != '\n') {
    }
    const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    say(ok ? QStringLiteral("committed") : QStringLiteral("commit failed"));
    sqlite3_close(db);
    return ok ? 0 : 5;
}

// A read transaction of another program (it holds the file's shared lock,
// so no commit can finish), held until a line comes on the standard input.
int read(const QString& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN; SELECT count(*) FROM C_MUSTERI", nullptr, nullptr, nullptr) != SQLITE_OK)
        return 3;
    say(QStringLiteral("reading"));
    char c;
    while (::read(0, &c, 1) == 1 && c != '\n') {
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    say(QStringLiteral("done"));
    return 0;
}

// A transaction larger than the page cache: the engine writes some of its
// pages into the file before the commit, with their old content in the
// journal. Then it waits to be killed, leaving a hot journal.
int crash(const QString& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 3;
    sqlite3_exec(db, "PRAGMA cache_size = 5; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE C_MUSTERI SET Adres = ?1 || Musteri_Key, Adi = 'YARIM' WHERE Musteri_Key > 0", -1,
                       &st, nullptr);
    const QByteArray pad(300, 'Y');
    sqlite3_bind_text(st, 1, pad.constData(), int(pad.size()), SQLITE_STATIC);
    if (!st || sqlite3_step(st) != SQLITE_DONE)
        return 3;
    sqlite3_finalize(st);
    say(QStringLiteral("spilled"));
    for (;;)
        ::pause();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("ZEP_DRIVER_FILE_LIMIT")) {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        const rlim_t bytes = rlim_t(qEnvironmentVariable("ZEP_DRIVER_FILE_LIMIT").toLongLong());
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 3)
        return 2;
    Program p(a[1]);
    const QString mode = a[2];
    const QString arg = a.size() > 3 ? a[3] : QString();
    if (mode == QLatin1String("save"))
        return save(p, arg);
    if (mode == QLatin1String("bin"))
        return bin(p, arg.isEmpty() ? 1 : arg.toUInt());
    if (mode == QLatin1String("open"))
        return openLoop(p);
    if (mode == QLatin1String("restore-stop"))
        return restoreAndStop(p, arg.toLongLong());
    if (mode == QLatin1String("hold"))
        return hold(arg, a.size() > 4 && a[4] == QLatin1String("spill"));
    if (mode == QLatin1String("read"))
        return read(arg);
    if (mode == QLatin1String("crash"))
        return crash(arg);
    if (mode == QLatin1String("backup"))
        return backupLoop(p);
    if (mode == QLatin1String("restore-backup"))
        return restoreBackup(p);
    return 2;
}
