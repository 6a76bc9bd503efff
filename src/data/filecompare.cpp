// The file's schema held against the one the program makes: every object of
// the program compared by its whole definition as the engine reads it.
#include "data/schema.h"

#include "data/db.h"
#include "data/schemaversion.h"
#include "data/servercompare.h"

#include <QHash>
#include <map>
#include <mutex>

namespace zep::db::schema {

namespace {

struct SchemaObject {
    QString type;  // table, index, view, trigger
    QString name;
    QString table;  // tbl_name
    QString sql;
    bool isVirtual() const
    {
        return type == QLatin1String("table") && sql.startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive);
    }
};

using SchemaObjects = QHash<QString, SchemaObject>;  // by lower-case name

SchemaObjects objectsOf(Connection& c)
{
    SchemaObjects out;
    // The engine's own objects (sqlite_sequence, sqlite_stat1, automatic
    // indexes) are no part of the comparison: the automatic indexes follow
    // from the table definitions, which are compared.
    for (const QSqlRecord& r : c.rows(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                                     "WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"))) {
        SchemaObject o{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString()};
        out.insert(o.name.toLower(), o);
    }
    return out;
}

// A definition as the engine reads it: comments and layout dropped, names
// (bare or quoted in any of the engine's ways) and key words folded to lower
// case, string literals kept exactly. Two definitions with the same tokens
// make the same object; any other change (a constraint, a conflict clause, a
// column, a type) shows as a difference.
QStringList tokens(const QString& sql)
{
    QStringList out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto wordChar = [](QChar ch) { return ch.isLetterOrNumber() || ch == u'_' || ch == u'$' || ch.unicode() > 127; };
    while (i < n) {
        const QChar ch = sql[i];
        if (ch.isSpace()) {
            ++i;
        } else if (ch == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (ch == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype close = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = close < 0 ? n : close + 2;
        } else if (ch == u'\'' || ch == u'"' || ch == u'`' || ch == u'[') {
            const QChar end = ch == u'[' ? QChar(u']') : ch;
            QString text;
            ++i;
            while (i < n) {
                if (sql[i] == end) {
                    // A doubled quote stands for itself (not within brackets).
                    if (end != u']' && i + 1 < n && sql[i + 1] == end) {
                        text += end;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += sql[i++];
            }
            // A string literal stays as written; a quoted name is a name.
            out.append(ch == u'\'' ? u'\'' + text : text.toLower());
        } else if (wordChar(ch)) {
            const qsizetype from = i;
            while (i < n && wordChar(sql[i]))
                ++i;
            out.append(sql.mid(from, i - from).toLower());
        } else {
            out.append(QString(ch));
            ++i;
        }
    }
    return out;
}

const SchemaObjects& expectedAt(int version)
{
    static std::mutex lock;
    static std::map<int, SchemaObjects> cache;
    const std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(version);
    if (it == cache.end()) {
        auto memory = Connection::open(QStringLiteral(":memory:"), OpenMode::Create);
        createClubAt(*memory, version);
        it = cache.emplace(version, objectsOf(*memory)).first;
    }
    return it->second;
}

QString kindName(const SchemaObject& o)
{
    if (o.type == QLatin1String("trigger"))
        return QStringLiteral("tetikleyici");
    if (o.type == QLatin1String("view"))
        return QStringLiteral("görünüm");
    if (o.type == QLatin1String("index"))
        return QStringLiteral("dizin");
    return o.isVirtual() ? QStringLiteral("sanal tablo") : QStringLiteral("tablo");
}

// What the program can put back in a file it may write: an index, a trigger
// or a view holds no data of its own (the name index's rows are made anew
// from the persons).
// The kind as the owner of a name: "C_BRANS tablosu".
QString kindOwned(const SchemaObject& o)
{
    if (o.type == QLatin1String("trigger"))
        return QStringLiteral("tetikleyicisi");
    if (o.type == QLatin1String("view"))
        return QStringLiteral("görünümü");
    if (o.type == QLatin1String("index"))
        return QStringLiteral("dizini");
    return o.isVirtual() ? QStringLiteral("sanal tablosu") : QStringLiteral("tablosu");
}

bool rebuildable(const SchemaObject& o)
{
    return o.type == QLatin1String("index") || o.type == QLatin1String("trigger") || o.type == QLatin1String("view");
}

bool isUniqueIndex(const SchemaObject& o)
{
    const QStringList t = tokens(o.sql);
    return t.size() > 1 && t[1] == QLatin1String("unique");
}

struct Comparison {
    QString foreign;      // the first difference that refuses the file
    QStringList missing;  // the program's rebuildable objects the file lacks, in name order
};

Comparison compare(Connection& c, const SchemaObjects& expected)
{
    Comparison out;
    const SchemaObjects have = objectsOf(c);
    // In name order, so the message names the same object every time.
    QStringList names = have.keys();
    for (auto it = expected.begin(); it != expected.end(); ++it)
        if (!have.contains(it.key()))
            names.append(it.key());
    names.sort();
    for (const QString& key : names) {
        const auto h = have.constFind(key);
        const auto e = expected.constFind(key);
        if (h == have.constEnd()) {
            if (rebuildable(*e)) {
                out.missing.append(e->name);
                continue;
            }
            out.foreign = QStringLiteral("Veritabanında programın %1 %2 yok.").arg(e->name, kindOwned(*e));
            return out;
        }
        const SchemaObject& o = *h;
        if (e == expected.constEnd()) {
            if (o.type == QLatin1String("table") && !o.isVirtual())
                continue;
            // An index of another program on a table of its own changes
            // nothing of ours; on one of our tables a unique one would refuse
            // or (with a conflict clause) silently replace the program's rows.
            if (o.type == QLatin1String("index") && (!expected.contains(o.table.toLower()) || !isUniqueIndex(o)))
                continue;
            out.foreign = QStringLiteral("Veritabanında programın yapmadığı bir %1 var: %2").arg(kindName(o), o.name);
            return out;
        }
        if (e->type != o.type || e->isVirtual() != o.isVirtual()) {
            out.foreign = QStringLiteral("Veritabanında %1 bir %2 olmalıyken %3 olarak duruyor.")
                              .arg(o.name, kindName(*e), kindName(o));
            return out;
        }
        if (e->table.compare(o.table, Qt::CaseInsensitive) != 0 || tokens(e->sql) != tokens(o.sql)) {
            out.foreign =
                QStringLiteral("Veritabanındaki %1 %2 programın yaptığından farklı.").arg(o.name, kindOwned(o));
            return out;
        }
    }
    return out;
}

// The version a file's schema is compared at; a message when the program
// does not know it.
QString versionOf(Connection& c, int& version)
{
    version = schemaVersion(c);
    if (version < 0 || version > currentVersion())
        return QStringLiteral("Veritabanı programın daha yeni bir sürümüyle yapılmış (sürüm %1).").arg(version);
    // A file made before versions were kept holds the base schema.
    version = std::max(version, 1);
    return {};
}

}  // namespace

QString foreignObject(Connection& c, Missing missing)
{
    if (c.onServer())
        return serverForeignObject(c, missing);
    int version = 0;
    const QString unknown = versionOf(c, version);
    if (!unknown.isEmpty())
        return unknown;
    const Comparison r = compare(c, expectedAt(version));
    if (!r.foreign.isEmpty())
        return r.foreign;
    if (!r.missing.isEmpty() && missing == Missing::Refused) {
        const SchemaObject& e = expectedAt(version)[r.missing.first().toLower()];
        return QStringLiteral("Veritabanında programın %1 %2 yok.").arg(e.name, kindOwned(e));
    }
    return {};
}

QStringList missingObjects(Connection& c)
{
    if (c.onServer())
        return serverMissingObjects(c);
    int version = 0;
    if (!versionOf(c, version).isEmpty())
        return {};
    return compare(c, expectedAt(version)).missing;
}

void rebuildMissing(Connection& c)
{
    if (c.onServer()) {
        serverRebuildMissing(c);
        return;
    }
    int version = 0;
    if (!versionOf(c, version).isEmpty())
        return;
    const SchemaObjects& expected = expectedAt(version);
    const Comparison r = compare(c, expected);
    if (!r.foreign.isEmpty())
        throw DbError(r.foreign);
    if (r.missing.isEmpty())
        return;
    Transaction tx(c);
    bool nameIndex = false;
    for (const QString& name : r.missing) {
        const SchemaObject& e = expected[name.toLower()];
        c.exec(e.sql);
        if (e.type == QLatin1String("trigger") && e.name.startsWith(QLatin1String("C_MUSTERI_ARAMA_")))
            nameIndex = true;
    }
    // Without its triggers the name index missed every change made since:
    // it is made anew from the persons, as the step that created it made it.
    if (nameIndex && c.hasTable(QStringLiteral("C_MUSTERI_ARAMA"))) {
        const bool folded = expected.contains(QStringLiteral("c_musteri_arama_tam"));
        c.exec(QStringLiteral("DELETE FROM C_MUSTERI_ARAMA"));
        if (folded)
            c.exec(QStringLiteral("DELETE FROM C_MUSTERI_ARAMA_TAM"));
        fillNameIndex(c, folded);
    }
    tx.commit();
}

QString companionForeignObject(Connection& c)
{
    const SchemaObjects have = objectsOf(c);
    QStringList names = have.keys();
    names.sort();
    QStringList written;
    for (const TableDef& t : companionTables())
        written.append(QString::fromLatin1(t.name).toLower());
    static const QStringList clauses = {
        QStringLiteral("check"),   QStringLiteral("unique"),  QStringLiteral("conflict"),  QStringLiteral("references"),
        QStringLiteral("foreign"), QStringLiteral("collate"), QStringLiteral("generated"), QStringLiteral("as"),
        QStringLiteral("default"), QStringLiteral("without")};
    for (const QString& key : names) {
        const SchemaObject& o = have[key];
        if (o.type == QLatin1String("trigger") || o.type == QLatin1String("view") || o.isVirtual())
            return QStringLiteral("Üyelik veritabanında programın yapmadığı bir %1 var: %2").arg(kindName(o), o.name);
        if (o.type == QLatin1String("index") && written.contains(o.table.toLower()) && isUniqueIndex(o))
            return QStringLiteral("Üyelik veritabanında programın yapmadığı bir %1 var: %2").arg(kindName(o), o.name);
        if (o.type == QLatin1String("table") && written.contains(key)) {
            const QStringList t = tokens(o.sql);
            for (const QString& clause : clauses)
                if (t.contains(clause))
                    return QStringLiteral("Üyelik veritabanındaki %1 tablosu programın yaptığından farklı.")
                        .arg(o.name);
        }
    }
    return {};
}

}  // namespace zep::db::schema
