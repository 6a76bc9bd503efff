// The save of a new person (the person record form's "Kaydet" after its
// checks: savePerson) on a generated registry, against what the save cannot do
// without, done through the bare sqlite3 API on the same file in the same run:
// three indexed look-ups (the person counter, the club by its name, the new
// key not taken yet), the counter written back and one insert of the row the
// program wrote for the same person (every column as the program stored it,
// read back outside the timed runs), in one transaction, with statements
// prepared once. Both sides run with syncing on (synchronous FULL, as the
// program opens its database) and off, in turn. After each round the rows of
// every table are counted: the program must have written no more than the
// baseline (one person, the counter and the name index's note that the
// table's trigger writes), and the baseline's person must be
// the program's, column for column but the key. CPU time of the process and
// wall time: min, median and max of the runs and of their ratios.
// Usage: bench_save [persons] [saves]

#include "core/context.h"
#include "data/db.h"
#include "data/reference.h"
#include "data/schema.h"
#include "person/formstate.h"
#include "person/save.h"
#include "support/bench.h"
#include "support/paired.h"

#include <QCoreApplication>
#include <QMap>
#include <QTemporaryDir>
#include <QVariant>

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

// The bare side: its own connection to the same file.
class Raw {
public:
    explicit Raw(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail("open");
        exec("PRAGMA journal_mode=DELETE");
        counter_ = prepare("SELECT sayi_uye FROM C_SAYI");
        writeCounter_ = prepare("UPDATE C_SAYI SET sayi_uye = ?");
        club_ = prepare("SELECT Durum_Key FROM C_UYELIKSURESI WHERE Durum = ?");
        taken_ = prepare("SELECT count(*) FROM C_MUSTERI WHERE Musteri_Key = ?");
        read_ = prepare("SELECT * FROM C_MUSTERI WHERE Musteri_Key = ?");
        QByteArray cols, marks;
        for (int i = 0; i < sqlite3_column_count(read_); ++i) {
            cols += QByteArray(i ? ", \"" : "\"") + sqlite3_column_name(read_, i) + '"';
            marks += i ? ", ?" : "?";
        }
        columns_ = sqlite3_column_count(read_);
        insert_ = prepare("INSERT INTO C_MUSTERI (" + cols + ") VALUES (" + marks + ")");
    }
    ~Raw()
    {
        for (sqlite3_stmt* st : {counter_, writeCounter_, club_, taken_, insert_, read_})
            sqlite3_finalize(st);
        sqlite3_close(db_);
    }

    // The setting belongs to one connection, so the program's connection has to be switched
    // separately. SQLite does not let it change inside a transaction.
    void setSync(bool on) { exec(on ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF"); }

    // A person row as stored: its values with their types.
    struct Row {
        QList<QVariant> values;
        bool operator==(const Row&) const = default;
    };
    Row row(qint64 key)
    {
        Row r;
        sqlite3_bind_int64(read_, 1, key);
        if (sqlite3_step(read_) == SQLITE_ROW) {
            for (int i = 0; i < columns_; ++i) {
                switch (sqlite3_column_type(read_, i)) {
                    case SQLITE_INTEGER:
                        r.values.append(sqlite3_column_int64(read_, i));
                        break;
                    case SQLITE_FLOAT:
                        r.values.append(sqlite3_column_double(read_, i));
                        break;
                    case SQLITE_NULL:
                        r.values.append(QVariant());
                        break;
                    default:
                        r.values.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(read_, i)),
                                                          sqlite3_column_bytes(read_, i)));
                }
            }
        }
        sqlite3_reset(read_);
        return r;
    }

    // The save of that row under a new key; the key it took.
    qint64 save(const Row& r)
    {
        exec("BEGIN IMMEDIATE");
        qint64 key = 0;
        if (sqlite3_step(counter_) == SQLITE_ROW)
            key = sqlite3_column_int64(counter_, 0) + 1;
        sqlite3_reset(counter_);
        sqlite3_bind_int64(writeCounter_, 1, key);
        step(writeCounter_);
        const QByteArray club = kClub.toUtf8();
        sqlite3_bind_text(club_, 1, club.constData(), int(club.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(club_) != SQLITE_ROW)
            fail("club");
        sqlite3_reset(club_);
        sqlite3_bind_int64(taken_, 1, key);
        if (sqlite3_step(taken_) != SQLITE_ROW || sqlite3_column_int64(taken_, 0) != 0)
            fail("key taken");
        sqlite3_reset(taken_);
        for (int i = 0; i < columns_; ++i) {
            const QVariant& v = r.values.value(i);
            if (i == 0) {
                sqlite3_bind_int64(insert_, 1, key);
            } else if (v.isNull()) {
                sqlite3_bind_null(insert_, i + 1);
            } else if (v.typeId() == QMetaType::LongLong) {
                sqlite3_bind_int64(insert_, i + 1, v.toLongLong());
            } else if (v.typeId() == QMetaType::Double) {
                sqlite3_bind_double(insert_, i + 1, v.toDouble());
            } else {
                const QByteArray t = v.toString().toUtf8();
                sqlite3_bind_text(insert_, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
        step(insert_);
        exec("COMMIT");
        return key;
    }

    // The rows of every table, by table.
    QMap<QByteArray, qint64> counts()
    {
        QMap<QByteArray, qint64> out;
        QList<QByteArray> tables;
        sqlite3_stmt* st = prepare("SELECT name FROM sqlite_schema WHERE type = 'table'");
        while (sqlite3_step(st) == SQLITE_ROW)
            tables.append(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        for (const QByteArray& t : tables) {
            sqlite3_stmt* c = prepare("SELECT count(*) FROM \"" + t + '"');
            if (sqlite3_step(c) == SQLITE_ROW)
                out.insert(t, sqlite3_column_int64(c, 0));
            sqlite3_finalize(c);
        }
        return out;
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
    sqlite3_stmt *counter_ = nullptr, *writeCounter_ = nullptr, *club_ = nullptr, *taken_ = nullptr, *insert_ = nullptr,
                 *read_ = nullptr;
    int columns_ = 0;
};

// What changed in the counts of rows from one moment to the next.
QMap<QByteArray, qint64> grown(const QMap<QByteArray, qint64>& before, const QMap<QByteArray, qint64>& after)
{
    QMap<QByteArray, qint64> out;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (it.value() != before.value(it.key()))
            out.insert(it.key(), it.value() - before.value(it.key()));
    return out;
}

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
    Raw raw(path);

    bench::printLoad("at the start");
    std::printf("save of a new person, %d saves each, taken in turn\n", saves);
    int n = 0;
    double goalOn = 0, goalOff = 0;
    for (const bool sync : {true, false}) {
        conn->exec(sync ? QStringLiteral("PRAGMA synchronous=FULL") : QStringLiteral("PRAGMA synchronous=OFF"));
        raw.setSync(sync);
        // The row the baseline writes: the one the program wrote for the person before.
        qint64 programKey = 0;
        auto programSave = [&] {
            person::FormState s = newPerson(++n);
            if (!person::savePerson(ctx, *conn, s, view)) {
                std::fprintf(stderr, "the save failed\n");
                std::exit(1);
            }
            programKey = s.personKey;
        };
        Raw::Row model;
        // A few of each first: statements, pages and the file cache warm up.
        for (int i = 0; i < 5; ++i) {
            programSave();
            model = raw.row(programKey);
            raw.save(model);
        }
        QMap<QByteArray, qint64> counts = raw.counts();
        QMap<QByteArray, qint64> programGrew, rawGrew;
        qint64 rawKey = 0;
        int round = 0;
        const bench::Paired p = bench::interleaved(
            saves, programSave, [&] { rawKey = raw.save(model); },
            [&](int) {
                // Which side went first alternates; the counts are taken once both have saved.
                const QMap<QByteArray, qint64> now = raw.counts();
                const QMap<QByteArray, qint64> both = grown(counts, now);
                counts = now;
                // One person and nothing else from each side (the counter is updated in place), and
                // the note of the name index the table's own trigger writes for each new row.
                const QMap<QByteArray, qint64> expected{{QByteArrayLiteral("C_MUSTERI"), 2},
                                                        {QByteArrayLiteral("C_MUSTERI_ARAMA_BEKLEYEN"), 2}};
                if (both != expected) {
                    std::fprintf(stderr, "round %d: the two saves wrote other rows than one person each:", round);
                    for (auto it = both.cbegin(); it != both.cend(); ++it)
                        std::fprintf(stderr, " %s %+lld", it.key().constData(), static_cast<long long>(it.value()));
                    std::fprintf(stderr, "\n");
                    std::exit(1);
                }
                Raw::Row written = raw.row(rawKey);
                Raw::Row wanted = model;
                if (!written.values.isEmpty())
                    written.values[0] = wanted.values.value(0);
                if (written != wanted) {
                    std::fprintf(stderr, "round %d: the baseline's person is not the program's\n", round);
                    std::exit(1);
                }
                // The next round writes what the program wrote in this one.
                model = raw.row(programKey);
                ++round;
            });
        std::printf("syncing %s: ", sync ? "on (FULL)" : "off");
        bench::printPaired("save of a new person", p, "program (savePerson)", "bare look-ups and insert");
        (sync ? goalOn : goalOff) = p.ratio(true).median;
    }
    std::printf("every round: each side wrote one person and nothing else, the baseline's the program's row\n");
    bench::printLoad("at the end");
    bench::printGoal("save with syncing on, median CPU ratio to the baseline", goalOn, 2.0);
    bench::printGoal("save with syncing off, median CPU ratio to the baseline", goalOff, 3.0);
    return 0;
}
