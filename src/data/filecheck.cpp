#include "data/filecheck.h"

#include "core/files.h"
#include "data/db.h"
#include "data/schema.h"

#include <sqlite3.h>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <cstdio>
#include <cstring>

#include <string>
#include <thread>
#include <vector>

namespace zep::db {

namespace {

FileCheck refused(FileProblem p, const QString& message)
{
    return FileCheck{p, message};
}

// The engine's quick check walks every page but does not hold an index
// against its table: flipped bytes in an index's keys, or two pages of one
// index swapped, pass it, and the list would show what the index says. A
// full integrity check does (it looks every row up in every index) but costs
// ten times as much. Instead each index is read once in its own order and its
// table once for all of its indexes: the same rows must give the same sum of
// row hashes on both sides, and the index's entries must come in order.

// One value of an index entry, kept to compare the next entry with.
struct Value {
    int type = SQLITE_NULL;
    sqlite3_int64 i = 0;
    double d = 0;
    std::string bytes;
};

quint64 mix(quint64 x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

quint64 rowHash(int argc, sqlite3_value** argv)
{
    quint64 h = 0xcbf29ce484222325ULL;
    auto add = [&h](const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t k = 0; k < n; ++k) {
            h ^= p[k];
            h *= 0x100000001b3ULL;
        }
    };
    for (int a = 0; a < argc; ++a) {
        const unsigned char type = static_cast<unsigned char>(sqlite3_value_type(argv[a]));
        add(&type, 1);
        switch (type) {
            case SQLITE_INTEGER: {
                const sqlite3_int64 v = sqlite3_value_int64(argv[a]);
                add(&v, sizeof v);
                break;
            }
            case SQLITE_FLOAT: {
                const double v = sqlite3_value_double(argv[a]);
                add(&v, sizeof v);
                break;
            }
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const void* p = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(argv[a]))
                                                    : sqlite3_value_blob(argv[a]);
                const int n = sqlite3_value_bytes(argv[a]);
                add(&n, sizeof n);
                if (p && n > 0)
                    add(p, size_t(n));
                break;
            }
            default:
                break;
        }
    }
    return mix(h);
}

// The engine's order of values in an index of the binary collation: NULL,
// numbers, texts, blobs.
int typeRank(int type)
{
    switch (type) {
        case SQLITE_NULL:
            return 0;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            return 1;
        case SQLITE_TEXT:
            return 2;
        default:
            return 3;
    }
}

int compare(const Value& a, sqlite3_value* b)
{
    const int tb = sqlite3_value_type(b);
    if (typeRank(a.type) != typeRank(tb))
        return typeRank(a.type) < typeRank(tb) ? -1 : 1;
    switch (typeRank(tb)) {
        case 0:
            return 0;
        case 1: {
            if (a.type == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
                const sqlite3_int64 v = sqlite3_value_int64(b);
                return a.i < v ? -1 : (a.i > v ? 1 : 0);
            }
            const double x = a.type == SQLITE_INTEGER ? double(a.i) : a.d;
            const double y = sqlite3_value_double(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        default: {
            const void* p = tb == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(b)) : sqlite3_value_blob(b);
            const size_t n = size_t(sqlite3_value_bytes(b));
            const size_t m = std::min(n, a.bytes.size());
            const int c = m > 0 ? std::memcmp(a.bytes.data(), p, m) : 0;
            if (c != 0)
                return c < 0 ? -1 : 1;
            return a.bytes.size() < n ? -1 : (a.bytes.size() > n ? 1 : 0);
        }
    }
}

struct Sum {
    quint64 sum = 0;
    sqlite3_int64 rows = 0;
    bool ordered = true;
    bool started = false;
    std::vector<Value> last;
};

Sum* sumOf(sqlite3_context* ctx)
{
    auto** slot = static_cast<Sum**>(sqlite3_aggregate_context(ctx, sizeof(Sum*)));
    if (!slot)
        return nullptr;
    if (!*slot)
        *slot = new Sum;
    return *slot;
}

void sumStep(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (Sum* s = sumOf(ctx)) {
        s->sum += rowHash(argc, argv);
        ++s->rows;
    }
}

// The first argument is the entry's leading term, which must not come before
// the one of the entry read before it; the others are summed as by sumStep.
// Two pages of an index swapped put a run of leading terms out of order.
void orderedStep(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    Sum* s = sumOf(ctx);
    if (!s || argc < 2)
        return;
    s->sum += rowHash(argc - 1, argv + 1);
    ++s->rows;
    if (s->started && s->ordered && compare(s->last[0], argv[0]) > 0)
        s->ordered = false;
    s->last.resize(1);
    Value& v = s->last[0];
    v.type = sqlite3_value_type(argv[0]);
    if (v.type == SQLITE_INTEGER) {
        v.i = sqlite3_value_int64(argv[0]);
    } else if (v.type == SQLITE_FLOAT) {
        v.d = sqlite3_value_double(argv[0]);
    } else if (v.type == SQLITE_TEXT || v.type == SQLITE_BLOB) {
        const void* p =
            v.type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(argv[0])) : sqlite3_value_blob(argv[0]);
        v.bytes.assign(static_cast<const char*>(p), size_t(sqlite3_value_bytes(argv[0])));
    }
    s->started = true;
}

void sumFinal(sqlite3_context* ctx)
{
    auto** slot = static_cast<Sum**>(sqlite3_aggregate_context(ctx, 0));
    Sum* s = slot ? *slot : nullptr;
    if (s && !s->ordered)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_text(
            ctx,
            QByteArray::number(s ? s->rows : 0).append(':').append(QByteArray::number(s ? s->sum : 0, 16)).constData(),
            -1, SQLITE_TRANSIENT);
    delete s;
}

sqlite3* handleOf(Connection& c)
{
    const QVariant handle = c.sql().driver()->handle();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
               ? *static_cast<sqlite3* const*>(handle.constData())
               : nullptr;
}

// The indexed terms of a CREATE INDEX statement, as written: the list in
// the parentheses after the table's name, split at its own commas.
QStringList indexTerms(const QString& sql)
{
    const qsizetype open = sql.indexOf(u'(');
    if (open < 0)
        return {};
    QStringList out;
    int depth = 0;
    QString term;
    QChar quote;
    for (qsizetype i = open + 1; i < sql.size(); ++i) {
        const QChar ch = sql[i];
        if (!quote.isNull()) {
            term += ch;
            if (ch == quote)
                quote = QChar();
            continue;
        }
        if (ch == u'\'' || ch == u'"' || ch == u'`' || ch == u'[') {
            quote = ch == u'[' ? QChar(u']') : ch;
            term += ch;
        } else if (ch == u'(') {
            ++depth;
            term += ch;
        } else if (ch == u')' && depth > 0) {
            --depth;
            term += ch;
        } else if (ch == u')' || (ch == u',' && depth == 0)) {
            out.append(term.trimmed());
            term.clear();
            if (ch == u')')
                break;
        } else {
            term += ch;
        }
    }
    return out;
}

QString quoted(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

bool tokensHaveWhere(const QString& sql)
{
    return sql.contains(QRegularExpression(QStringLiteral("\\bWHERE\\b"), QRegularExpression::CaseInsensitiveOption));
}

struct IndexPlan {
    QString name;
    QString table;
    QString lead;   // the leading term, read from the index for its order; empty: no order check
    QString terms;  // what both sides sum: the index's plain columns, then the row key
};

// What is read of each of the program's own indexes (their definitions are
// the program's, checked before, so no text of the file goes into a query
// that was not the program's own).
QList<IndexPlan> planIndexes(Connection& c)
{
    QList<IndexPlan> out;
    for (const QString& name : schema::programIndexes(c)) {
        const auto r = c.first(QStringLiteral("SELECT i.tbl_name, i.sql FROM sqlite_master i JOIN sqlite_master t ON "
                                              "t.type = 'table' AND t.name = i.tbl_name AND t.sql NOT LIKE "
                                              "'CREATE VIRTUAL%' WHERE i.type = 'index' AND i.name = ?"),
                               {name});
        if (!r)
            continue;
        const QString table = r->value(0).toString();
        const QString sql = r->value(1).toString();
        // Partial indexes hold only some rows; the program makes none.
        if (tokensHaveWhere(sql))
            continue;
        const QStringList written = indexTerms(sql.mid(sql.indexOf(QStringLiteral(" ON "), 0, Qt::CaseInsensitive)));
        // The plain columns as the engine names them; an expression (cid -2)
        // is costly to work out again for every row of the table, so only its
        // order is checked, on the index side.
        QStringList plain;
        bool plainOrder = true;
        for (const QSqlRecord& k : c.rows(QStringLiteral("SELECT cid, name, \"desc\", coalesce(coll, 'BINARY') FROM "
                                                         "pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno"),
                                          {name})) {
            if (k.value(0).toInt() >= 0)
                plain.append(quoted(k.value(1).toString()));
            if (k.value(2).toInt() != 0 || k.value(3).toString().compare(QLatin1String("BINARY"), Qt::CaseInsensitive))
                plainOrder = false;
        }
        plain.append(QStringLiteral("rowid"));
        IndexPlan ix{name, table, plainOrder && !written.isEmpty() ? written.first() : QString(),
                     plain.join(QStringLiteral(", "))};
        // Both sides are read from the index alone; where the index does not
        // hold what its leading term is made of, its order is not checked.
        auto covering = [&](const QString& terms) {
            return c
                .rows(QStringLiteral("EXPLAIN QUERY PLAN SELECT %1 FROM %2 INDEXED BY %3")
                          .arg(terms, quoted(table), quoted(name)))
                .value(0)
                .value(3)
                .toString()
                .contains(QLatin1String("COVERING INDEX"));
        };
        if (!ix.lead.isEmpty() && !covering(ix.lead + QStringLiteral(", ") + ix.terms))
            ix.lead.clear();
        if (covering(ix.terms))
            out.append(ix);
    }
    return out;
}

bool addSumFunctions(Connection& c)
{
    sqlite3* h = handleOf(c);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY;
    return h &&
           sqlite3_create_function_v2(h, "zep_sum", -1, flags, nullptr, nullptr, sumStep, sumFinal, nullptr) ==
               SQLITE_OK &&
           sqlite3_create_function_v2(h, "zep_ordered", -1, flags, nullptr, nullptr, orderedStep, sumFinal, nullptr) ==
               SQLITE_OK;
}

// The sums of the tables' rows, one table scan for all of a table's indexes,
// by index name.
QHash<QString, QString> tableSums(const QString& hostPath, const QList<IndexPlan>& plans)
{
    QHash<QString, QString> out;
    auto c = Connection::open(hostPath, OpenMode::ReadOnly);
    if (!addSumFunctions(*c))
        throw DbError(QStringLiteral("denetim işlevleri kurulamadı"));
    QStringList tables;
    for (const IndexPlan& p : plans)
        if (!tables.contains(p.table))
            tables.append(p.table);
    for (const QString& table : tables) {
        QStringList sums;
        QStringList names;
        for (const IndexPlan& p : plans)
            if (p.table == table) {
                sums.append(QStringLiteral("zep_sum(%1)").arg(p.terms));
                names.append(p.name);
            }
        const auto r = c->first(
            QStringLiteral("SELECT %1 FROM %2 NOT INDEXED").arg(sums.join(QStringLiteral(", ")), quoted(table)));
        for (int k = 0; r && k < names.size(); ++k)
            out.insert(names[k], r->value(k).toString());
    }
    return out;
}

// The sums of the indexes' entries, each read in its own order; a null
// string for one whose entries are out of order.
QHash<QString, QString> indexSums(const QString& hostPath, const QList<IndexPlan>& plans)
{
    QHash<QString, QString> out;
    auto c = Connection::open(hostPath, OpenMode::ReadOnly);
    if (!addSumFunctions(*c))
        throw DbError(QStringLiteral("denetim işlevleri kurulamadı"));
    for (const IndexPlan& p : plans) {
        const QVariant v =
            c->scalar(p.lead.isEmpty() ? QStringLiteral("SELECT zep_sum(%1) FROM %2 INDEXED BY %3")
                                             .arg(p.terms, quoted(p.table), quoted(p.name))
                                       : QStringLiteral("SELECT zep_ordered(%1, %2) FROM %3 INDEXED BY %4")
                                             .arg(p.lead, p.terms, quoted(p.table), quoted(p.name)));
        out.insert(p.name, v.isNull() ? QString() : v.toString());
    }
    return out;
}

// The engine's quick check of the whole file and, at the same time on
// readers of their own, the two sides of the index check: the quick check
// sets the time, the index check adds little to it. Empty when all pass,
// else the fault.
QString checkPages(Connection& c, const QList<IndexPlan>& plans)
{
    QHash<QString, QString> fromTables;
    QHash<QString, QString> fromIndexes;
    QString tableError;
    QString indexError;
    const QString path = c.path();
    std::thread tablesSide([&] {
        try {
            fromTables = tableSums(path, plans);
        } catch (const DbError& e) {
            tableError = e.text();
        }
    });
    std::thread indexSide([&] {
        try {
            fromIndexes = indexSums(path, plans);
        } catch (const DbError& e) {
            indexError = e.text();
        }
    });
    QString fault;
    try {
        const Rows rows = c.rows(QStringLiteral("PRAGMA quick_check(5)"));
        QStringList faults;
        for (const QSqlRecord& r : rows)
            faults.append(r.value(0).toString());
        if (faults != QStringList{QStringLiteral("ok")})
            fault = faults.join(QStringLiteral("; "));
    } catch (const DbError& e) {
        fault = e.text();
    }
    tablesSide.join();
    indexSide.join();
    if (!fault.isEmpty())
        return fault;
    if (!tableError.isEmpty() || !indexError.isEmpty())
        return tableError.isEmpty() ? indexError : tableError;
    for (const IndexPlan& p : plans) {
        const QString i = fromIndexes.value(p.name);
        if (i.isEmpty() || i != fromTables.value(p.name))
            return QStringLiteral("%1 dizini tablosuyla uyuşmuyor.").arg(p.name);
    }
    return {};
}

const QString kBeforeRollback = QStringLiteral(".geri-almadan-once");

// Replaces to by from in one step where the system allows it.
bool replaceWith(const QString& from, const QString& to)
{
#ifdef Q_OS_UNIX
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#else
    return files::remove(to) && files::rename(from, to);
#endif
}

// The engine's checks of a file whose header is the engine's: its schema, its
// pages and its indexes. A file with a hot journal is opened for writing, so
// that the engine rolls the journal back at the first read.
enum class Kind { Club, Outside, Companion };

FileCheck checkContent(const QString& hostPath, Kind kind, bool hotJournal)
{
    try {
        auto c = Connection::open(hostPath, hotJournal ? OpenMode::ReadWrite : OpenMode::ReadOnly);
        // The schema first, on the few pages that hold it (the first read
        // also rolls back a journal): it is compared before any of its
        // definitions is read as a query. Then the pages and the indexes.
        // The club's own file gets back what it lacks of the program's schema
        // (ensureClub); a file from outside must hold all of it.
        const QString foreign =
            kind == Kind::Companion
                ? schema::companionForeignObject(*c)
                : schema::foreignObject(*c, kind == Kind::Club ? schema::Missing::Rebuilt : schema::Missing::Refused);
        const QList<IndexPlan> plans = kind == Kind::Companion ? QList<IndexPlan>() : planIndexes(*c);
        const QString fault = checkPages(*c, plans);
        if (!fault.isEmpty())
            return refused(FileProblem::Damaged, QStringLiteral("Veritabanı dosyası bozuk: ") + fault);
        if (!foreign.isEmpty())
            return refused(FileProblem::Foreign, foreign);
    } catch (const DbError& e) {
        // The engine refuses a file whose header or first pages are damaged
        // ("file is not a database", "database disk image is malformed").
        return refused(FileProblem::Damaged, QStringLiteral("Veritabanı dosyası bozuk: ") + e.text());
    }
    return {};
}

}  // namespace

static FileCheck checkFile(const QString& hostPath, Kind kind)
{
    const bool recover = kind != Kind::Outside;
    const QFileInfo info(hostPath);
    if (hostPath.isEmpty() || !info.isFile())
        return refused(FileProblem::Missing, QStringLiteral("Veritabanı dosyası bulunamadı."));
    if (info.size() == 0)
        return refused(FileProblem::Empty, QStringLiteral("Veritabanı dosyası boş."));
    {
        QFile f(hostPath);
        if (!f.open(QIODevice::ReadOnly))
            return refused(FileProblem::Damaged, QStringLiteral("Veritabanı dosyası okunamadı: ") + f.errorString());
        if (f.read(16) != QByteArray("SQLite format 3\0", 16))
            return refused(FileProblem::NotDatabase, QStringLiteral("Dosya bir veritabanı dosyası değil."));
    }
    const QFileInfo journal(hostPath + QStringLiteral("-journal"));
    const bool hotJournal = journal.isFile() && journal.size() > 0;
    if (hotJournal && !recover)
        return refused(FileProblem::Damaged,
                       QStringLiteral("Veritabanı dosyasının yanında yarım kalmış bir işlemin günlüğü var."));
    if (!hotJournal)
        return checkContent(hostPath, kind, false);

    // The engine rolls a hot journal into the file before anything else,
    // whether the journal belongs to the file or not (a journal of another
    // database, left beside it by a crash, would destroy it). So the file and
    // the journal are copied aside first, and put back as they were when the
    // rolled-back file fails its checks.
    const QString fileCopy = hostPath + kBeforeRollback;
    const QString journalCopy = journal.filePath() + kBeforeRollback;
    files::remove(fileCopy);
    files::remove(journalCopy);
    if (!files::copyOver(hostPath, fileCopy) || !files::copyOver(journal.filePath(), journalCopy)) {
        files::remove(fileCopy);
        files::remove(journalCopy);
        return refused(FileProblem::Damaged,
                       QStringLiteral("Veritabanı dosyasının yanında yarım kalmış bir işlemin günlüğü var; geri "
                                      "almadan önce dosyanın ve günlüğün kopyası alınamadı (disk dolu olabilir)."));
    }
    FileCheck check = checkContent(hostPath, kind, true);
    if (check) {
        files::remove(fileCopy);
        files::remove(journalCopy);
        return check;
    }
    // Put back in one step each: the journal first, so that the file is never
    // there in its old state without it.
    const bool back = files::remove(journal.filePath()) && files::rename(journalCopy, journal.filePath()) &&
                      replaceWith(fileCopy, hostPath);
    check.message = QStringLiteral(
                        "Veritabanı dosyasının yanındaki yarım kalmış işlemin günlüğü geri alınınca "
                        "dosya denetimden geçmedi; günlük bu dosyaya ait olmayabilir (%1). ")
                        .arg(check.message) +
                    (back ? QStringLiteral("Dosya ve günlük olduğu gibi geri konuldu.")
                          : QStringLiteral("Dosyanın önceki hali %1, günlüğü %2 adıyla duruyor.")
                                .arg(QFileInfo(fileCopy).fileName(), QFileInfo(journalCopy).fileName()));
    return check;
}

FileCheck checkDatabaseFile(const QString& hostPath, bool recover)
{
    return checkFile(hostPath, recover ? Kind::Club : Kind::Outside);
}

FileCheck checkCompanionFile(const QString& hostPath)
{
    return checkFile(hostPath, Kind::Companion);
}

}  // namespace zep::db
