// The save of a new person (the person record form's "Kaydet" after its
// checks: savePerson) on a generated registry, against what the save cannot do
// without, done through the bare sqlite3 API on the same file in the same run:
// three indexed look-ups (the person counter, the club by its name, the new
// key not taken yet), the counter written back and one insert of every column
// the save writes, in one transaction, with statements prepared once. Both
// sides run with syncing on (synchronous FULL, as the program opens its
// database) and off. CPU time of the thread and wall time, medians.
// Usage: bench_save [persons] [saves]

#include "core/context.h"
#include "data/db.h"
#include "data/reference.h"
#include "data/schema.h"
#include "person/formstate.h"
#include "person/save.h"
#include "support/bench.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <time.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace zep;

namespace {

// The same text is used in three places: main registers the club under it, newPerson writes it
// into E16 and E49, and Raw::save looks it up. If they differed, the bare look-up would find no
// row and fall back to key 1.
const QString kClub = QStringLiteral("ZORVAN GENÇLİK SPOR KULÜBÜ");

// A new athlete as the form holds one that passed its checks.
person::FormState newPerson(int i)
{
    // Each text column gets an empty value first, so the list below only has to name the fields
    // that a filled form holds.
    person::FormState s;
    for (const QString& col : person::personTextColumns())
        s.set(col, QString());
    // An unfilled date is the blank mask, not an empty string. M1, M2 and M3 are overwritten
    // below; the other six keep the mask, which Raw::save stores as NULL.
    for (int m = 1; m <= 9; ++m)
        s.set(QStringLiteral("M%1").arg(m), QStringLiteral("  .  .    "));
    // Only Soyadi and E42 depend on i: i = 7 gives "YILMAZ 7" and an identity number built from
    // 100000007. Callers must pass a fresh i for each person to keep these two distinct.
    const QList<QPair<const char*, QString>> v = {
        {"Adi", QStringLiteral("ALİ")},
        {"Soyadi", QStringLiteral("YILMAZ %1").arg(i)},
        {"E25", QStringLiteral("SARI KUŞAK")},
        {"E75", QStringLiteral("BEYAZ KUŞAK")},
        {"Vergi_Dairesi", QStringLiteral("ANKARA")},
        {"E58", QStringLiteral("ANKARA")},
        {"E16", kClub},
        {"E50", QStringLiteral("SPORCU")},
        {"E53", QStringLiteral("KATA")},
        {"E15", QStringLiteral("ERKEK")},
        {"E38", QStringLiteral("40")},
        {"Adres", QStringLiteral("ATATÜRK CAD. 5")},
        {"Sokak", QStringLiteral("ÇANKAYA/ANKARA")},
        {"E49", kClub},
        {"E48", QStringLiteral("MEHMET DEMİR")},
        {"E62", QStringLiteral("0532 123 45 67")},
        {"E23", QStringLiteral("VELİ")},
        {"E22", QStringLiteral("AYŞE")},
        {"E17", QStringLiteral("ANKARA")},
        {"M3", QStringLiteral("01.01.2020")},
        {"E39", QStringLiteral("A RH+")},
        {"E18", QStringLiteral("BEKAR")},
        {"E27", QStringLiteral("ANKARA")},
        {"E28", QStringLiteral("ÇANKAYA")},
        {"E29", QStringLiteral("KIZILAY")},
        {"E42", db::identityNumberFrom(QStringLiteral("%1").arg(100000000 + i))},
        {"M1", QStringLiteral("21.12.2026")},
        {"M2", QStringLiteral("21.12.2026")},
    };
    for (const auto& [col, value] : v)
        s.set(QLatin1String(col), value);
    return s;
}

// Counts only the calling thread while it runs, so time spent waiting for the disk is left out. 1
// s and 500,000,000 ns give 1500 ms.
double threadCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}
// Includes the waits that the CPU figure leaves out, and the monotonic clock does not jump when
// the system time is set.
double wallMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// One value of each kind per recorded save. The two medians are taken separately, so they may come
// from different saves.
struct Sample {
    std::vector<double> cpu, wall;
    void add(double c, double w)
    {
        cpu.push_back(c);
        wall.push_back(w);
    }
    // Takes a copy, so sorting leaves the samples in their order. For an even count it gives the
    // upper of the two middle values (200 samples: index 100). The vector must not be empty, which
    // main ensures by running at least 5 saves.
    static double median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

// The bare side: its own connection to the same file.
class Raw {
public:
    // The file and its tables must exist already: the open flags do not create a file, and
    // preparing a statement fails on an unknown table or column.
    explicit Raw(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail("open");
        exec("PRAGMA journal_mode=DELETE");
        counter_ = prepare("SELECT sayi_uye FROM C_SAYI");
        writeCounter_ = prepare("UPDATE C_SAYI SET sayi_uye = ?");
        club_ = prepare("SELECT Durum_Key FROM C_UYELIKSURESI WHERE Durum = ?");
        taken_ = prepare("SELECT count(*) FROM C_MUSTERI WHERE Musteri_Key = ?");
        // Names, marks and columns_ grow in step. The four fixed names take parameters 1 to 4, and
        // columns_[i] takes parameter 5 + i, which is how save binds them; a fixed column added
        // here moves that offset.
        QByteArray cols = "Musteri_Key, Client_Key, Tip, Kullanici";
        QByteArray marks = "?, ?, ?, ?";
        for (const QString& c : person::personTextColumns()) {
            cols += ", " + c.toUtf8();
            marks += ", ?";
            columns_.append(c);
        }
        for (int m = 1; m <= 9; ++m) {
            cols += ", M" + QByteArray::number(m);
            marks += ", ?";
            columns_.append(QStringLiteral("M%1").arg(m));
        }
        insert_ = prepare("INSERT INTO C_MUSTERI (" + cols + ") VALUES (" + marks + ")");
    }
    // Statements go before the connection, because sqlite3_close refuses to close while one is
    // still unfinalized. Finalizing a null pointer does nothing.
    ~Raw()
    {
        for (sqlite3_stmt* st : {counter_, writeCounter_, club_, taken_, insert_})
            sqlite3_finalize(st);
        sqlite3_close(db_);
    }

    // The setting belongs to one connection, so the program's connection has to be switched
    // separately. SQLite does not let it change inside a transaction.
    void setSync(bool on) { exec(on ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF"); }

    void save(const person::FormState& s)
    {
        // Takes the write lock before the counter is read, so no other connection can hand out the
        // same key in between. No busy timeout is set here, so a lock held elsewhere ends the run
        // at once.
        exec("BEGIN IMMEDIATE");
        qint64 key = 0;
        if (sqlite3_step(counter_) == SQLITE_ROW)
            key = sqlite3_column_int64(counter_, 0) + 1;
        // A SELECT left on its row could not be bound again, and it would keep a read lock past
        // COMMIT that stops the other connection from committing.
        sqlite3_reset(counter_);
        sqlite3_bind_int64(writeCounter_, 1, key);
        step(writeCounter_);
        const QByteArray club = kClub.toUtf8();
        sqlite3_bind_text(club_, 1, club.constData(), int(club.size()), SQLITE_TRANSIENT);
        // Kept when no club has the name.
        qint64 clubKey = 1;
        if (sqlite3_step(club_) == SQLITE_ROW)
            clubKey = sqlite3_column_int64(club_, 0);
        sqlite3_reset(club_);
        // count(*) yields one row in any case, so the test is on its value: a counter lagging
        // behind the keys in use stops the run here instead of failing in the insert.
        sqlite3_bind_int64(taken_, 1, key);
        if (sqlite3_step(taken_) != SQLITE_ROW || sqlite3_column_int64(taken_, 0) != 0)
            fail("key taken");
        sqlite3_reset(taken_);
        sqlite3_bind_int64(insert_, 1, key);
        sqlite3_bind_int64(insert_, 2, clubKey);
        sqlite3_bind_int64(insert_, 3, 1);
        sqlite3_bind_int64(insert_, 4, 0);
        // Empty text and the blank date mask become NULL. Bindings outlive a reset, so every
        // column is bound on each save, or a value of the previous person would stay.
        // SQLITE_TRANSIENT makes SQLite copy v, which is gone after each turn.
        for (int i = 0; i < columns_.size(); ++i) {
            const QByteArray v = s.field(columns_[i]).toUtf8();
            if (v.isEmpty() || v.startsWith("  ."))
                sqlite3_bind_null(insert_, 5 + i);
            else
                sqlite3_bind_text(insert_, 5 + i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        step(insert_);
        exec("COMMIT");
    }

private:
    [[noreturn]] void fail(const char* what)
    {
        std::fprintf(stderr, "raw %s failed: %s\n", what, db_ ? sqlite3_errmsg(db_) : "");
        std::exit(1);
    }
    void exec(const char* sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }
    sqlite3_stmt* prepare(const QByteArray& sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
            fail(sql.constData());
        return st;
    }
    // For statements that give no rows: a returned row counts as a failure too. The reset makes
    // the statement ready for the next save.
    void step(sqlite3_stmt* st)
    {
        if (sqlite3_step(st) != SQLITE_DONE)
            fail("step");
        sqlite3_reset(st);
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt *counter_ = nullptr, *writeCounter_ = nullptr, *club_ = nullptr, *taken_ = nullptr, *insert_ = nullptr;
    QStringList columns_;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int persons = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int saves = argc > 2 ? std::max(5, std::atoi(argv[2])) : 200;

    QTemporaryDir tmp;
    const QString root = tmp.path() + QStringLiteral("/C");
    const QString folder = root + QStringLiteral("/CO/TRN_PROG");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/PLT.MDB");
    auto conn = db::Connection::open(path, db::OpenMode::Create);
    db::schema::ensureClub(*conn);
    db::fillReference(*conn);
    db::addClub(*conn, kClub, QStringLiteral("ANKARA"), QStringLiteral("AHMET YILMAZ"));
    bench::generatePersons(*conn, persons, 1000);
    std::printf("registry: %d persons\n", persons);

    bench::Office office(tmp.path());
    office.prompts.quiet = true;
    office.edition = Edition::thisEdition();
    office.edition.regionMode = true;
    office.session.userName = QStringLiteral("YÖNETİCİ");
    office.session.admin = true;
    office.session.loggedIn = true;
    office.volumes.set(u'C', root);
    Context& ctx = office.context;
    person::FormView view;
    // Opened only now, since its statements need the tables made through conn above.
    Raw raw(path);

    std::printf("save of a new person (median of %d saves each, taken in turn)\n", saves);
    std::printf("   %-12s %12s %12s %8s %12s %12s %8s\n", "syncing", "app CPU ms", "raw CPU ms", "ratio", "app wall ms",
                "raw wall ms", "ratio");
    // Runs on across both sides and both syncing modes, so no person is generated twice.
    int n = 0;
    for (const bool sync : {true, false}) {
        conn->exec(sync ? QStringLiteral("PRAGMA synchronous=FULL") : QStringLiteral("PRAGMA synchronous=OFF"));
        raw.setSync(sync);
        Sample app, base;
        // A few of each first: statements, pages and the file cache warm up.
        for (int i = -5; i < saves; ++i) {
            person::FormState s = newPerson(++n);
            double c0 = threadCpuMs(), w0 = wallMs();
            if (!person::savePerson(ctx, *conn, s, view)) {
                std::fprintf(stderr, "the save failed\n");
                return 1;
            }
            double c1 = threadCpuMs(), w1 = wallMs();
            // Rounds -5 to -1 are saved but not recorded. With 200 saves that makes 205 rounds of
            // two persons per mode, 820 new rows in all.
            if (i >= 0)
                app.add(c1 - c0, w1 - w0);
            // The bare side gets a person of its own, built before the clocks are read, so making
            // the form is not timed.
            const person::FormState r = newPerson(++n);
            c0 = threadCpuMs();
            w0 = wallMs();
            raw.save(r);
            c1 = threadCpuMs();
            w1 = wallMs();
            if (i >= 0)
                base.add(c1 - c0, w1 - w0);
        }
        // The ratios divide medians: 0.30 ms against 0.20 ms prints 1.50, and above 1 the program
        // is the slower side.
        const double ac = Sample::median(app.cpu), bc = Sample::median(base.cpu);
        const double aw = Sample::median(app.wall), bw = Sample::median(base.wall);
        std::printf("   %-12s %12.3f %12.3f %8.2f %12.3f %12.3f %8.2f\n", sync ? "on (FULL)" : "off", ac, bc, ac / bc,
                    aw, bw, aw / bw);
    }
    // The targets are only printed; the exit code does not depend on them.
    std::printf("targets (app / raw): <= 2 with syncing on, <= 3 with it off\n");
    return 0;
}
