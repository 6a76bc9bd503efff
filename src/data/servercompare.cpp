/*
 * Checks a server's club schema by letting the server build the program's own schema for the
 * stored version and comparing the two object by object. The public functions at the end first ask
 * versionOf, then take the expected objects from expectedAt, which keeps them per version for the
 * life of the process, and hand them to compare, which reads the live ones. Both sides come
 * through objectsOf, so they are texts written by the same server and can be compared as strings.
 * Missing objects that can be made again are kept apart from the differences that refuse the
 * database.
 */
#include "data/servercompare.h"

#include "data/db.h"
#include "data/schemaversion.h"

#include <QHash>
#include <QRegularExpression>
#include <map>
#include <mutex>

namespace zep::db::schema {

namespace {

// One catalog object, for the live and the expected side alike. The flag unique is filled for
// indexes and matters just for an index the program did not make.
struct ServerObject {
    QString kind;  // table, view, index, sequence, trigger, rule
    QString name;
    QString table;       // the table an index, trigger or rule belongs to
    QString definition;  // as the server writes it, the schema's name left out
    bool unique = false;
};

using ServerObjects = QHash<QString, ServerObject>;  // by kind and name

// A table and a view both named x get the key rel:x, so a table standing where the view belongs is
// reported as the wrong kind, not as one object missing and another foreign. A trigger g on table
// x gets trigger:x.g.
QString keyOf(const ServerObject& o)
{
    // Tables, views, indexes and sequences share one namespace; triggers and
    // rules are named within their table.
    if (o.kind == QLatin1String("trigger") || o.kind == QLatin1String("rule"))
        return o.kind + u':' + o.table + u'.' + o.name;
    return QStringLiteral("rel:") + o.name;
}

// "ON public.c_musteri" and "ON pg_temp.c_musteri" are the same index.
QString withoutSchema(QString definition)
{
    // CREATE INDEX i ON public.t USING btree (a) becomes CREATE INDEX i ON t USING btree (a).
    // serverRebuildMissing runs this shorter form, so search_path then decides which t is meant.
    static const QRegularExpression qualified(QStringLiteral("\\bON (?:\"[^\"]+\"|[a-z_0-9]+)\\."));
    return definition.replace(qualified, QStringLiteral("ON "));
}

// Everything of the session's current schema that makes or changes what the
// program reads and writes.
ServerObjects objectsOf(Connection& c)
{
    ServerObjects out;
    const auto add = [&out](ServerObject o) { out.insert(keyOf(o), std::move(o)); };
    // Follows the session's search_path, which lets buildExpected point the same queries at the
    // temporary schema.
    static const QString inSchema = QStringLiteral("c.relnamespace = to_regnamespace(current_schema())");

    // Tables: each column with its type, collation, default and whether it
    // may be empty; the constraints; row security.
    for (const QSqlRecord& r :
         c.rows(QStringLiteral(
                    "SELECT c.relname, (SELECT string_agg(a.attname || ' ' || format_type(a.atttypid, a.atttypmod) || "
                    "CASE WHEN a.attnotnull THEN ' not null' ELSE '' END || "
                    "CASE WHEN a.attidentity <> '' THEN ' identity ' || a.attidentity::text ELSE '' END || "
                    "COALESCE(' collate ' || (SELECT co.collname FROM pg_collation co WHERE co.oid = a.attcollation "
                    "AND a.attcollation <> 0 AND co.collname <> 'default'), '') || "
                    "COALESCE(' default ' || pg_get_expr(d.adbin, d.adrelid), ''), ', ' ORDER BY a.attnum) "
                    "FROM pg_attribute a LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
                    "WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped) AS cols, "
                    "(SELECT string_agg(x.conname || ' ' || pg_get_constraintdef(x.oid), '; ' ORDER BY x.conname) "
                    "FROM pg_constraint x WHERE x.conrelid = c.oid) AS cons, c.relrowsecurity "
                    "FROM pg_class c WHERE ") +
                inSchema + QStringLiteral(" AND c.relkind IN ('r', 'p', 'f')"))) {
        ServerObject o;
        o.kind = QStringLiteral("table");
        o.name = r.value(0).toString();
        // A table t may read "id bigint not null | t_pkey PRIMARY KEY (id)"; without constraints
        // the second part is null and becomes empty text. Columns stand in table order, so the
        // same columns in another order count as a difference, while constraints are sorted by
        // name.
        o.definition = r.value(1).toString() + QStringLiteral(" | ") + r.value(2).toString() +
                       (r.value(3).toBool() ? QStringLiteral(" | row security") : QString());
        add(o);
    }
    for (const QSqlRecord& r : c.rows(QStringLiteral("SELECT c.relname, pg_get_viewdef(c.oid, true) FROM pg_class c "
                                                     "WHERE ") +
                                      inSchema + QStringLiteral(" AND c.relkind IN ('v', 'm')"))) {
        ServerObject o;
        // Materialized views are taken in as views too.
        o.kind = QStringLiteral("view");
        o.name = r.value(0).toString();
        // The server breaks the query over several lines; folding the white space leaves one line
        // to compare and to show.
        o.definition = r.value(1).toString().simplified();
        add(o);
    }
    for (const QSqlRecord& r : c.rows(QStringLiteral("SELECT c.relname, t.relname, pg_get_indexdef(c.oid), "
                                                     "i.indisunique FROM pg_class c JOIN pg_index i ON i.indexrelid = "
                                                     "c.oid JOIN pg_class t ON t.oid = i.indrelid WHERE ") +
                                      inSchema + QStringLiteral(" AND c.relkind = 'i'"))) {
        // The index behind a primary key or unique constraint is listed here as well. If it is
        // gone, the constraint is gone from its table's text too, and compare() refuses the table.
        ServerObject o;
        o.kind = QStringLiteral("index");
        o.name = r.value(0).toString();
        o.table = r.value(1).toString();
        o.definition = withoutSchema(r.value(2).toString());
        o.unique = r.value(3).toBool();
        add(o);
    }
    for (const QSqlRecord& r : c.rows(QStringLiteral("SELECT c.relname, s.seqstart || ' ' || s.seqincrement || ' ' || "
                                                     "s.seqmin || ' ' || s.seqmax || ' ' || s.seqcycle FROM pg_class c "
                                                     "JOIN pg_sequence s ON s.seqrelid = c.oid WHERE ") +
                                      inSchema)) {
        ServerObject o;
        o.kind = QStringLiteral("sequence");
        o.name = r.value(0).toString();
        // The current value is left out, as it moves with use and says nothing about the schema.
        o.definition = r.value(1).toString();
        add(o);
    }
    for (const QSqlRecord& r :
         c.rows(QStringLiteral("SELECT g.tgname, c.relname FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid "
                               "WHERE NOT g.tgisinternal AND ") +
                inSchema)) {
        // The query skips internal triggers, which the server makes itself to enforce foreign
        // keys.
        ServerObject o;
        o.kind = QStringLiteral("trigger");
        o.name = r.value(0).toString();
        o.table = r.value(1).toString();
        add(o);
    }
    for (const QSqlRecord& r :
         c.rows(QStringLiteral("SELECT w.rulename, c.relname FROM pg_rewrite w JOIN pg_class c ON c.oid = w.ev_class "
                               "WHERE w.rulename <> '_RETURN' AND ") +
                inSchema)) {
        // Each view is stored with a rule named _RETURN; counting it would report ordinary views a
        // second time as rules.
        ServerObject o;
        o.kind = QStringLiteral("rule");
        o.name = r.value(0).toString();
        o.table = r.value(1).toString();
        add(o);
    }
    return out;
}

// The schema of a version as the program makes it, built by the server in the
// session's temporary schema inside a transaction that is rolled back.
ServerObjects buildExpected(Connection& c, int version)
{
    // Read before tx opens, because afterwards the depth would include it. PostgreSQL lets a
    // read-only transaction become read write only before its first query, so inside a caller's
    // transaction the mode stays as it is, and the switch below has to precede the extension
    // query.
    const bool outer = c.transactionDepth() == 0;
    Transaction tx(c);
    // A session opened for reading only may still make temporary objects.
    if (outer)
        c.exec(QStringLiteral("SET TRANSACTION READ WRITE"));
    // The trigram operators come from wherever the extension was installed.
    const QString extension =
        c.scalar(QStringLiteral("SELECT n.nspname FROM pg_extension e JOIN pg_namespace n ON n.oid = e.extnamespace "
                                "WHERE e.extname = 'pg_trgm'"))
            .toString();
    // With pg_temp first, unqualified CREATE statements land in the temporary schema, and
    // objectsOf sees it as the current one; without this the steps would work on the real schema.
    // The last argument limits the setting to the transaction, so the rollback also restores the
    // search path.
    c.exec(QStringLiteral("SELECT set_config('search_path', ?, true)"),
           {extension.isEmpty() ? QStringLiteral("pg_temp") : QStringLiteral("pg_temp, \"%1\"").arg(extension)});
    createClubAt(c, version);
    ServerObjects out = objectsOf(c);
    return out;  // the transaction rolls back: the temporary schema is empty again
}

// The mutex is not held during the build, so two threads may build the same version at once;
// emplace then keeps the first result and drops the other. Entries are not erased and a map does
// not move them, so the returned reference stays valid when further versions are added.
const ServerObjects& expectedAt(Connection& c, int version)
{
    static std::mutex lock;
    static std::map<int, ServerObjects> cache;
    {
        const std::lock_guard<std::mutex> guard(lock);
        const auto it = cache.find(version);
        if (it != cache.end())
            return it->second;
    }
    ServerObjects built = buildExpected(c, version);
    const std::lock_guard<std::mutex> guard(lock);
    return cache.emplace(version, std::move(built)).first->second;
}

QString kindName(const ServerObject& o)
{
    if (o.kind == QLatin1String("trigger"))
        return QStringLiteral("tetikleyici");
    if (o.kind == QLatin1String("rule"))
        return QStringLiteral("kural");
    if (o.kind == QLatin1String("view"))
        return QStringLiteral("görünüm");
    if (o.kind == QLatin1String("index"))
        return QStringLiteral("dizin");
    if (o.kind == QLatin1String("sequence"))
        return QStringLiteral("sayaç");
    return QStringLiteral("tablo");
}

// The word with the possessive ending that follows the object's name in a message, as in
// "programın i dizini yok" for an index i.
QString kindOwned(const ServerObject& o)
{
    if (o.kind == QLatin1String("view"))
        return QStringLiteral("görünümü");
    if (o.kind == QLatin1String("index"))
        return QStringLiteral("dizini");
    if (o.kind == QLatin1String("sequence"))
        return QStringLiteral("sayacı");
    return QStringLiteral("tablosu");
}

// An index or view can be made again from its definition without losing rows. Other kinds, when
// missing, refuse the database.
bool rebuildable(const ServerObject& o)
{
    return o.kind == QLatin1String("index") || o.kind == QLatin1String("view");
}

// When foreign is set, missing may be incomplete, because compare() returns at the first refusal.
struct Comparison {
    QString foreign;
    QStringList missing;  // keys of the program's rebuildable objects the database lacks
};

Comparison compare(Connection& c, const ServerObjects& expected)
{
    Comparison out;
    const ServerObjects have = objectsOf(c);
    QStringList keys = have.keys();
    for (auto it = expected.begin(); it != expected.end(); ++it)
        if (!have.contains(it.key()))
            keys.append(it.key());
    // A QHash has no fixed order; sorting makes the same object the one reported each time.
    keys.sort();
    for (const QString& key : keys) {
        const auto h = have.constFind(key);
        const auto e = expected.constFind(key);
        if (h == have.constEnd()) {
            if (rebuildable(*e)) {
                out.missing.append(key);
                continue;
            }
            out.foreign = QStringLiteral("Veritabanında programın %1 %2 yok.").arg(e->name, kindOwned(*e));
            return out;
        }
        const ServerObject& o = *h;
        if (e == expected.constEnd()) {
            // A table or sequence of another program changes nothing of ours;
            // nor does an index, unless it is a unique one on a table of ours.
            if (o.kind == QLatin1String("table") || o.kind == QLatin1String("sequence"))
                continue;
            // A unique index on one of the program's tables could make its inserts fail, so it
            // goes on to the refusal below.
            if (o.kind == QLatin1String("index") && (!expected.contains(QStringLiteral("rel:") + o.table) || !o.unique))
                continue;
            // Besides such an index, views, triggers and rules arrive here, whichever table they
            // belong to.
            out.foreign = QStringLiteral("Veritabanında programın yapmadığı bir %1 var: %2").arg(kindName(o), o.name);
            return out;
        }
        // Checked before the definitions, so the message can name both kinds.
        if (e->kind != o.kind) {
            out.foreign = QStringLiteral("Veritabanında %1 bir %2 olmalıyken %3 olarak duruyor.")
                              .arg(o.name, kindName(*e), kindName(o));
            return out;
        }
        if (e->table != o.table || e->definition != o.definition) {
            out.foreign =
                QStringLiteral("Veritabanındaki %1 %2 programın yaptığından farklı.").arg(o.name, kindOwned(o));
            return out;
        }
    }
    return out;
}

// An empty database (no version yet: no table of the program, schemaVersion
// refuses one without it) has nothing to compare; the program makes its
// schema there.
QString versionOf(Connection& c, int& version)
{
    version = schemaVersion(c);
    // Must come before expectedAt is asked, as this program has no steps that lead to a version
    // above its own.
    if (version < 0 || version > currentVersion())
        return QStringLiteral("Veritabanı programın daha yeni bir sürümüyle yapılmış (sürüm %1).").arg(version);
    // A marker, not a message: serverForeignObject turns it into an empty answer, and the other
    // two functions stop on any text that is not empty.
    if (version == 0)
        return QStringLiteral("-");
    return {};
}

}  // namespace

QString serverForeignObject(Connection& c, Missing missing)
{
    int version = 0;
    const QString unknown = versionOf(c, version);
    if (version == 0 && unknown == QLatin1String("-"))
        return {};
    if (!unknown.isEmpty())
        return unknown;
    const ServerObjects& expected = expectedAt(c, version);
    const Comparison r = compare(c, expected);
    if (!r.foreign.isEmpty())
        return r.foreign;
    // With Missing::Rebuilt, absent indexes and views pass here; an absent table has already come
    // back as foreign. Only the first key in sorted order is named.
    if (!r.missing.isEmpty() && missing == Missing::Refused) {
        const ServerObject& e = expected[r.missing.first()];
        return QStringLiteral("Veritabanında programın %1 %2 yok.").arg(e.name, kindOwned(e));
    }
    return {};
}

QStringList serverMissingObjects(Connection& c)
{
    int version = 0;
    if (!versionOf(c, version).isEmpty())
        return {};
    const ServerObjects& expected = expectedAt(c, version);
    QStringList out;
    // The loop's range refers to a member of the temporary Comparison, which keeps that object
    // alive until the loop ends.
    for (const QString& key : compare(c, expected).missing)
        out.append(expected[key].name);
    return out;
}

void serverRebuildMissing(Connection& c)
{
    int version = 0;
    if (!versionOf(c, version).isEmpty())
        return;
    const ServerObjects& expected = expectedAt(c, version);
    const Comparison r = compare(c, expected);
    // Nothing is put back into a schema that differs elsewhere.
    if (!r.foreign.isEmpty())
        throw DbError(r.foreign);
    if (r.missing.isEmpty())
        return;
    // All statements share one transaction, so a failure leaves none of the objects half restored,
    // and the lock taken next lasts until its end.
    Transaction tx(c);
    lockSchema(c);
    for (const QString& key : r.missing) {
        const ServerObject& e = expected[key];
        // An index's definition is a whole CREATE INDEX statement, while a view's is just its
        // query and needs CREATE VIEW in front.
        if (e.kind == QLatin1String("index"))
            c.exec(e.definition);
        else
            c.exec(QStringLiteral("CREATE VIEW %1 AS %2").arg(e.name, e.definition));
    }
    tx.commit();
}

}  // namespace zep::db::schema
