/*
 * Copies the program's tables in bulk between a PostgreSQL database and a SQLite file, in either
 * direction, by pairing COPY in text form with one prepared SQLite statement per table. Both
 * directions take the tables found on both sides and the columns they share, and convert fields by
 * the type of the server's column, since a SQLite column may hold a value of another type. Reading
 * from the server happens in one snapshot and builds a side file that is renamed at the end;
 * writing to the server happens in one transaction that empties the tables first. After the rows
 * come the key counters, which have to end up no lower than the keys copied. The report handed
 * back counts the source, so a caller can count the target with countRows and hold the two
 * together with disagreements.
 */
#include "data/servercopy.h"

#include "core/files.h"
#include "data/db.h"
#include "data/enginelink.h"
#include "data/keys.h"
#include "data/schema.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <QSqlRecord>
#include <QStringList>

#include <algorithm>

namespace zep::db {

namespace {

// The tables of the program a copy carries, in this order. The file's
// trigram index is made anew from the persons; the server's version record
// and run log stay on the server.
QStringList programTables()
{
    // The club's tables come first, then the six named here. A table outside clubTables that is
    // not added to this list is left out of both directions, and no error says so.
    QStringList out;
    for (const TableDef& t : schema::clubTables())
        out << QString::fromLatin1(t.name);
    out << QStringLiteral("C_VIO_BEKLEYEN") << QStringLiteral("C_SILINEN") << QStringLiteral("C_SILINEN_NO")
        << QStringLiteral("C_DEGISIKLIK") << QStringLiteral("C_FOTO_BEKLEYEN") << QStringLiteral("C_SITE_ANAHTAR");
    return out;
}

// How a server column's values cross over: it picks the bind call when a file is written, and the
// check and the escaping when the server is written.
enum class Kind { Integer, Real, Text, Blob };

// The server's columns of a table with how each is held.
QList<QPair<QString, Kind>> serverColumns(Connection& server, const QString& table)
{
    // The catalog keeps unquoted names in lower case, hence lower() on the table and storedName on
    // the way back. Positive attnum leaves out the system columns, and dropped columns stay in
    // pg_attribute, so they are filtered as well.
    QList<QPair<QString, Kind>> out;
    for (const QSqlRecord& r : server.rows(
             QStringLiteral("SELECT a.attname, t.typname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                            "JOIN pg_namespace n ON n.oid = c.relnamespace JOIN pg_type t ON t.oid = a.atttypid "
                            "WHERE n.nspname = current_schema() AND c.relname = lower(?) AND a.attnum > 0 "
                            "AND NOT a.attisdropped ORDER BY a.attnum"),
             {table})) {
        const QString type = r.value(1).toString();
        // A type not named below, a date for instance, travels as the text the server writes for
        // it.
        Kind k = Kind::Text;
        if (type == QLatin1String("int8") || type == QLatin1String("int4") || type == QLatin1String("int2"))
            k = Kind::Integer;
        else if (type == QLatin1String("float8") || type == QLatin1String("float4") || type == QLatin1String("numeric"))
            k = Kind::Real;
        else if (type == QLatin1String("bytea"))
            k = Kind::Blob;
        out.append({schema::storedName(r.value(0).toString()), k});
    }
    return out;
}

// Throws with the connection's current error text, so no other command may be sent between the
// failure and this call. It does not return: a prepared SQLite statement still open in the caller
// must be finalized before.
[[noreturn]] void serverFailed(PGconn* conn, const QString& what)
{
    throw DbError(QStringLiteral("Sunucuyla toplu kopyalama yapılamadı (%1): %2")
                      .arg(what, QString::fromUtf8(PQerrorMessage(conn)).trimmed()));
}

// The same for the file's side: sqlite3_errmsg speaks of the latest call on the handle, so this
// has to follow the failed call directly.
[[noreturn]] void fileFailed(sqlite3* h, const QString& what)
{
    throw DbError(
        QStringLiteral("Dosyaya kopyalama yapılamadı (%1): %2").arg(what, QString::fromUtf8(sqlite3_errmsg(h))));
}

// Ends a COPY: the command's own result, then nothing more.
void finishCopy(PGconn* conn, const QString& what)
{
    // The loop runs on after a bad result because libpq holds a command to be finished when
    // PQgetResult gives null. Throwing from inside it would leave results pending and the
    // connection still busy with the COPY.
    bool ok = true;
    while (PGresult* r = PQgetResult(conn)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            ok = false;
        PQclear(r);
    }
    if (!ok)
        serverFailed(conn, what);
}

// One field of COPY's text form, its escapes undone (the text of a bytea is
// its \x form, undone further by the caller).
QByteArray unescape(const char* p, qsizetype n)
{
    // Undoing escapes never lengthens a field, so n bytes are enough.
    QByteArray out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const char ch = p[i];
        // A backslash that is the field's last byte has nothing to escape and is kept as it is.
        if (ch != '\\' || i + 1 >= n) {
            out.append(ch);
            continue;
        }
        const char e = p[++i];
        switch (e) {
            case 'b':
                out.append('\b');
                break;
            case 'f':
                out.append('\f');
                break;
            case 'n':
                out.append('\n');
                break;
            case 'r':
                out.append('\r');
                break;
            case 't':
                out.append('\t');
                break;
            case 'v':
                out.append('\v');
                break;
            default:
                // Up to three octal digits make one byte: for \101, v goes 1, then 1*8+0 = 8, then
                // 8*8+1 = 65, the letter A. The test on i + 1 keeps the look ahead inside the
                // field.
                if (e >= '0' && e <= '7') {
                    int v = e - '0';
                    for (int k = 0; k < 2 && i + 1 < n && p[i + 1] >= '0' && p[i + 1] <= '7'; ++k)
                        v = v * 8 + (p[++i] - '0');
                    out.append(char(v));
                } else {
                    // Any other escaped character stands for itself, which is how a doubled
                    // backslash becomes one.
                    out.append(e);
                }
        }
    }
    return out;
}

// The reverse of unescape for text sent to the server. Tab and newline part fields and rows in
// COPY's text form, so a raw one inside a value would break the row. Doubling the backslash also
// keeps a text that reads \N apart from the null mark: it goes out as \\N.
void appendEscaped(QByteArray& line, const char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        const char ch = p[i];
        switch (ch) {
            case '\\':
                line.append("\\\\");
                break;
            case '\t':
                line.append("\\t");
                break;
            case '\n':
                line.append("\\n");
                break;
            case '\r':
                line.append("\\r");
                break;
            default:
                line.append(ch);
        }
    }
}

// The names are quoted by the connection given, so the list belongs in a statement for that same
// side.
QString columnList(const QStringList& columns, const Connection& c)
{
    QStringList q;
    for (const QString& col : columns)
        q << c.quoted(col);
    return q.join(QStringLiteral(", "));
}

// The columns both sides hold, in the target's order.
QStringList sharedColumns(Connection& a, Connection& b, const QString& table)
{
    // Names are compared without regard to case, and the result carries the spelling of b, the
    // target. A column held by one side alone is dropped silently and the target's default stands.
    // Both the reading and the writing statement are built from this one list, so position i means
    // the same column in both.
    const QStringList theirs = a.columns(table);
    QStringList out;
    for (const QString& col : b.columns(table))
        for (const QString& t : theirs)
            if (t.compare(col, Qt::CaseInsensitive) == 0) {
                out << col;
                break;
            }
    return out;
}

// Each counter's value: the server's sequence, or a file's C_SAYI.
qint64 maxKey(Connection& c, const QString& table, const QString& column)
{
    // Gives 0 when the table is absent, and also when it is empty, since max is then null. Table
    // and column go in unquoted, so the server folds them to lower case and the callers may write
    // them in the program's spelling.
    return c.hasTable(table) ? c.scalar(QStringLiteral("SELECT max(%1) FROM %2").arg(column, table)).toLongLong() : 0;
}

// Makes the file's trigram index anew from its persons, as the upgrade step
// that made it did.
void rebuildNameIndex(Connection& file)
{
    if (!file.hasTable(QStringLiteral("C_MUSTERI_ARAMA")))
        return;
    // The person's key becomes the index's rowid, so a match leads straight back to its person.
    // Rows without a key are passed over because SQLite would give a null rowid a number of its
    // own, one that could belong to somebody else.
    file.exec(QStringLiteral("DELETE FROM C_MUSTERI_ARAMA"));
    file.exec(
        QStringLiteral("INSERT INTO C_MUSTERI_ARAMA (rowid, Ad_Soyad) SELECT Musteri_Key, upper(Ad_Soyad) FROM "
                       "C_MUSTERI WHERE Musteri_Key IS NOT NULL"));
    file.exec(QStringLiteral("DELETE FROM C_MUSTERI_ARAMA_BEKLEYEN"));
}

}  // namespace

// Gives for example "C_MUSTERI 120, F_ANT 45", in the order the tables were counted, and an empty
// text for an empty report.
QString CopyReport::summary() const
{
    QStringList parts;
    for (const TableCount& t : tables)
        parts << QStringLiteral("%1 %2").arg(t.table).arg(t.rows);
    return parts.join(QStringLiteral(", "));
}

// An empty list means every table of from was found in to with the same row count and key sum.
// Keys 1, 2, 3 against 1, 2, 4 agree in count (3) but not in sum (6 and 7), which is told as
// differing keys. Tables that stand in to alone are not looked at.
QStringList disagreements(const CopyReport& from, const CopyReport& to)
{
    QStringList out;
    for (const TableCount& a : from.tables) {
        const auto b =
            std::find_if(to.tables.begin(), to.tables.end(), [&](const TableCount& t) { return t.table == a.table; });
        if (b == to.tables.end())
            out << QStringLiteral("%1: karşı tarafta yok").arg(a.table);
        else if (b->rows != a.rows)
            out << QStringLiteral("%1: %2 / %3 satır").arg(a.table).arg(a.rows).arg(b->rows);
        else if (b->keySum != a.keySum)
            out << QStringLiteral("%1: anahtarlar farklı").arg(a.table);
    }
    return out;
}

// The order is programTables', whichever way the copy goes. The answer depends on what exists at
// the moment of the call, so tables made on demand must be made before it.
QStringList copiedTables(Connection& from, Connection& to)
{
    QStringList out;
    for (const QString& t : programTables())
        if (from.hasTable(t) && to.hasTable(t))
            out << t;
    return out;
}

// The sum is taken over the table's first column, which therefore has to be its numeric key.
// Tables with no columns are left out of the report rather than counted as 0.
CopyReport countRows(Connection& c, const QStringList& tables)
{
    CopyReport r;
    for (const QString& t : tables) {
        const QStringList cols = c.columns(t);
        if (cols.isEmpty())
            continue;
        // C_SAYI has no key: its counters are the server's sequences there,
        // ahead of the row copied.
        if (t == QLatin1String("C_SAYI")) {
            // The key sum is set to 0 on both sides, so for this table the row count alone is
            // compared.
            r.tables.append(TableCount{t, c.count(QStringLiteral("SELECT count(*) FROM C_SAYI")), 0});
            continue;
        }
        const auto row = c.first(
            QStringLiteral("SELECT count(*), COALESCE(sum(%1), 0) FROM %2").arg(c.quoted(cols.first()), c.quoted(t)));
        TableCount n{t, row ? row->value(0).toLongLong() : 0, row ? row->value(1).toLongLong() : 0};
        r.tables.append(n);
        if (t == QLatin1String("C_MUSTERI"))
            r.persons = n.rows;
    }
    return r;
}

// Writes the server's state at one moment to a new file at targetHost. The work is done under a
// side name, and whatever stood at the target is not touched until the new file is whole, closed
// and synced. started, if given, is called once the snapshot stands: from then on, changes made on
// the server no longer reach this copy.
CopyReport copyServerToFile(Connection& server, const QString& targetHost, const std::function<void()>& started)
{
    if (!server.onServer())
        throw DbError(QStringLiteral("Kopyanın kaynağı sunucudaki bir veritabanı olmalı."));
    // The side file lies next to the target, so the rename stays within one directory. Remains of
    // a broken run are removed first, since the file is to be built from nothing.
    const QString partial = targetHost + QStringLiteral(".part");
    files::remove(partial);
    files::remove(partial + QStringLiteral("-journal"));
    CopyReport report;
    try {
        auto file = Connection::open(partial, OpenMode::Create);
        schema::ensureClub(*file);
        // This has to come before copiedTables is asked, which takes a table when both sides have
        // it.
        if (server.hasTable(QStringLiteral("C_SITE_ANAHTAR")))
            schema::ensureSiteSecrets(*file);
        sqlite3* h = fileHandle(file->sql());
        // The unfinished file is the copy's alone (it is renamed into place
        // when whole and synced): no journal while it is built, and its
        // indexes and triggers made once after the rows, each from the
        // program's own statement, so the schema stays the program's.
        file->exec(QStringLiteral("PRAGMA journal_mode=OFF"));
        // Nothing is flushed while the rows go in; files::sync makes up for it before the rename.
        file->exec(QStringLiteral("PRAGMA synchronous=OFF"));
        // A negative size is in KiB: 65536 KiB is 64 MiB of page cache.
        file->exec(QStringLiteral("PRAGMA cache_size=-65536"));
        // The statements must be read before the drops, which take them out of sqlite_master.
        // Indexes SQLite makes itself for a primary key or a unique constraint have no sql and
        // cannot be dropped, so they stay and go on refusing duplicates during the load.
        const Rows later = file->rows(QStringLiteral(
            "SELECT type, name, sql FROM sqlite_master WHERE type IN ('index', 'trigger') AND sql IS NOT NULL"));
        for (const QSqlRecord& r : later)
            file->exec(QStringLiteral("DROP %1 \"%2\"").arg(r.value(0).toString(), r.value(1).toString()));
        Transaction write(*file);
        {
            // The snapshot lives to the end of this block: rows, counts and counters are read
            // inside it, so the report describes the rows that were copied. SET LOCAL ends with it
            // too and leaves the session's own setting alone.
            Snapshot snap(server);
            // Binary columns in the one form read here (the driver's sessions
            // may be set to the older escape form).
            server.exec(QStringLiteral("SET LOCAL bytea_output = 'hex'"));
            // The state is the transaction's from its first read on.
            server.scalar(QStringLiteral("SELECT count(*) FROM C_SAYI"));
            if (started)
                started();
            PGconn* conn = serverHandle(server.sql());
            if (!conn)
                throw DbError(QStringLiteral("Sunucu bağlantısı açık değil."));
            for (const QString& table : copiedTables(server, *file)) {
                const QStringList cols = sharedColumns(server, *file, table);
                if (cols.isEmpty())
                    continue;
                QHash<QString, Kind> kinds;
                for (const auto& [name, kind] : serverColumns(server, table))
                    kinds.insert(name.toLower(), kind);
                // Rows the schema steps may have put in would collide with the server's or stay on
                // beside them.
                file->exec(QStringLiteral("DELETE FROM %1").arg(table));

                QStringList marks;
                for (qsizetype i = 0; i < cols.size(); ++i)
                    marks << QStringLiteral("?");
                const QByteArray insert = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                              .arg(table, columnList(cols, *file), marks.join(u','))
                                              .toUtf8();
                sqlite3_stmt* st = nullptr;
                if (sqlite3_prepare_v2(h, insert.constData(), int(insert.size()), &st, nullptr) != SQLITE_OK)
                    fileFailed(h, table);
                // Sorted by the first shared column, so that a table with its key there receives
                // the rows in key order and SQLite mostly appends.
                const QByteArray copy = QStringLiteral("COPY (SELECT %1 FROM %2 ORDER BY 1) TO STDOUT")
                                            .arg(columnList(cols, server), table)
                                            .toUtf8();
                PGresult* started = PQexec(conn, copy.constData());
                const bool copying = PQresultStatus(started) == PGRES_COPY_OUT;
                PQclear(started);
                // The statement is a bare pointer that no destructor frees, so it is finalized
                // before the throw.
                if (!copying) {
                    sqlite3_finalize(st);
                    serverFailed(conn, table);
                }
                qint64 n = 0;
                char* buffer = nullptr;
                int len = 0;
                QByteArray failure;
                // A positive length is one row, -1 the end and -2 an error. After a failure on the
                // file's side the loop keeps reading and throws the rows away, so that the COPY
                // comes to its end and the connection can take commands again; the failure is
                // thrown after finishCopy.
                while ((len = PQgetCopyData(conn, &buffer, 0)) > 0) {
                    if (failure.isEmpty()) {
                        const char* p = buffer;
                        const char* end = buffer + len;
                        // The row arrives with its newline, which would otherwise become part of
                        // the last field.
                        if (end > p && end[-1] == '\n')
                            --end;
                        int col = 0;
                        while (col < cols.size()) {
                            const char* tab = static_cast<const char*>(memchr(p, '\t', size_t(end - p)));
                            const char* fieldEnd = tab ? tab : end;
                            const qsizetype fl = fieldEnd - p;
                            int rc = SQLITE_OK;
                            // The null mark is looked for in the raw field, before unescape. A
                            // text of backslash and N arrives as the three bytes \\N, fails the
                            // length test and is bound as text.
                            if (fl == 2 && p[0] == '\\' && p[1] == 'N') {
                                rc = sqlite3_bind_null(st, col + 1);
                            } else {
                                const Kind k = kinds.value(cols[col].toLower(), Kind::Text);
                                const QByteArray v = unescape(p, fl);
                                if (k == Kind::Integer) {
                                    rc = sqlite3_bind_int64(st, col + 1, v.toLongLong());
                                } else if (k == Kind::Real) {
                                    rc = sqlite3_bind_double(st, col + 1, v.toDouble());
                                } else if (k == Kind::Blob) {
                                    // By now unescape has turned \\x4142 into \x4142; the hex
                                    // digits after the first two characters give the bytes 41 42.
                                    const QByteArray bytes = v.startsWith("\\x") ? QByteArray::fromHex(v.mid(2)) : v;
                                    rc = sqlite3_bind_blob64(st, col + 1, bytes.constData(),
                                                             sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
                                } else {
                                    // SQLITE_TRANSIENT has SQLite take its own copy: v is gone at
                                    // the end of this turn, while the statement is stepped after
                                    // the last field.
                                    rc = sqlite3_bind_text64(st, col + 1, v.constData(), sqlite3_uint64(v.size()),
                                                             SQLITE_TRANSIENT, SQLITE_UTF8);
                                }
                            }
                            if (rc != SQLITE_OK)
                                failure = sqlite3_errmsg(h);
                            ++col;
                            if (!tab)
                                break;
                            p = tab + 1;
                        }
                        // With three columns expected, a row of two fields leaves the loop at col
                        // 2 and is refused here. Stepping it would store the third value bound for
                        // the row before, as sqlite3_reset keeps the bindings.
                        if (failure.isEmpty() && col != cols.size())
                            failure = "satırda beklenen sayıda alan yok";
                        if (failure.isEmpty() && sqlite3_step(st) != SQLITE_DONE)
                            failure = sqlite3_errmsg(h);
                        sqlite3_reset(st);
                        ++n;
                    }
                    PQfreemem(buffer);
                }
                sqlite3_finalize(st);
                if (len == -2)
                    serverFailed(conn, table);
                finishCopy(conn, table);
                if (!failure.isEmpty())
                    throw DbError(
                        QStringLiteral("Dosyaya kopyalama yapılamadı (%1): %2").arg(table, QString::fromUtf8(failure)));
                (void)n;
            }
            report = countRows(server, copiedTables(server, *file));
            // The counters are the sequences' (which run ahead of the rows
            // in this state, never behind).
            for (const Counter k : allCounters())
                file->exec(QStringLiteral("UPDATE C_SAYI SET \"%1\" = ?").arg(counterColumn(k)),
                           {counterValue(server, k)});
        }
        // The rows are already in place, so the triggers do not fire for them, and each index is
        // built in one pass.
        for (const QSqlRecord& r : later)
            file->exec(r.value(2).toString());
        rebuildNameIndex(*file);
        write.commit();
        // SQLite does not change this setting inside a transaction, so it waits for the commit.
        // The connection is then closed before the file is synced and renamed.
        file->exec(QStringLiteral("PRAGMA synchronous=FULL"));
        file.reset();
        files::sync(partial);
    } catch (const DbError&) {
        // The file's connection was local to the try block and is closed by now, so its files can
        // be removed.
        files::remove(partial);
        files::remove(partial + QStringLiteral("-journal"));
        throw;
    }
    if (!files::remove(targetHost) || !files::rename(partial, targetHost)) {
        files::remove(partial);
        throw DbError(QStringLiteral("Kopya dosyası yerine konulamadı: ") + targetHost);
    }
    return report;
}

// Replaces the server's rows with the file's, in one transaction: an error anywhere before the
// commit leaves the tables as they were. A value the server's column cannot hold ends the whole
// copy and is not skipped.
CopyReport copyFileToServer(Connection& file, Connection& server)
{
    if (!server.onServer() || file.onServer())
        throw DbError(QStringLiteral("Kopya bir dosyadan sunucuya yapılır."));
    sqlite3* h = fileHandle(file.sql());
    CopyReport report;
    Transaction tx(server);
    PGconn* conn = serverHandle(server.sql());
    if (!conn || !h)
        throw DbError(QStringLiteral("Veritabanı bağlantısı açık değil."));
    // Done before the list of tables is drawn up, so that this table can be found on both sides.
    if (file.hasTable(QStringLiteral("C_SITE_ANAHTAR")))
        schema::ensureSiteSecrets(server);
    const QStringList tables = copiedTables(file, server);
    // All emptied first, in one statement: the registry is taken whole.
    QStringList quotedTables;
    for (const QString& t : tables)
        quotedTables << server.quoted(t);
    // PostgreSQL refuses to truncate a table that another one refers to by foreign key unless both
    // are named in the same statement. The lock it takes holds until the commit, so other sessions
    // wait and do not see the tables empty.
    if (!tables.isEmpty())
        server.exec(QStringLiteral("TRUNCATE ") + quotedTables.join(QStringLiteral(", ")));
    for (const QString& table : tables) {
        const QStringList cols = sharedColumns(file, server, table);
        if (cols.isEmpty())
            continue;
        QHash<QString, Kind> kinds;
        for (const auto& [name, kind] : serverColumns(server, table))
            kinds.insert(name.toLower(), kind);
        const QByteArray select =
            QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid").arg(columnList(cols, file), table).toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, select.constData(), int(select.size()), &st, nullptr) != SQLITE_OK)
            fileFailed(h, table);
        const QByteArray copy =
            QStringLiteral("COPY %1 (%2) FROM STDIN").arg(server.quoted(table), columnList(cols, server)).toUtf8();
        PGresult* started = PQexec(conn, copy.constData());
        const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
        PQclear(started);
        if (!copying) {
            sqlite3_finalize(st);
            serverFailed(conn, table);
        }
        QByteArray chunk;
        chunk.reserve(1 << 17);
        QString refused;
        qint64 n = 0;
        int rc = SQLITE_ROW;
        while (refused.isEmpty() && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int i = 0; i < cols.size(); ++i) {
                if (i)
                    chunk.append('\t');
                // The type is asked before the value is read as text, because that reading may
                // convert the value and leave the type undefined.
                const int type = sqlite3_column_type(st, i);
                const Kind k = kinds.value(cols[i].toLower(), Kind::Text);
                if (type == SQLITE_NULL) {
                    chunk.append("\\N");
                    continue;
                }
                if (k == Kind::Blob) {
                    const auto* b = static_cast<const char*>(sqlite3_column_blob(st, i));
                    // Four characters in the source are two backslashes less one escape each, so
                    // \\x goes out; COPY undoes one backslash and the bytea reader gets \x. The
                    // bytes 41 42 travel as \\x4142.
                    chunk.append("\\\\x").append(QByteArray(b, sqlite3_column_bytes(st, i)).toHex());
                    continue;
                }
                // Text first, length second: sqlite3_column_bytes then gives the length of the
                // UTF-8 form just made.
                const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                const int tl = sqlite3_column_bytes(st, i);
                if (k == Kind::Integer || k == Kind::Real) {
                    // A file's numeric column may hold the empty text the forms
                    // wrote; the server's holds a number or nothing.
                    const QByteArray v = QByteArray(t, tl).trimmed();
                    // " 42 " is sent as 42, an empty or blank text as null, and "12a" is refused.
                    // The check is made here so the message can name table, column and value.
                    bool ok = false;
                    if (v.isEmpty()) {
                        chunk.append("\\N");
                        continue;
                    }
                    if (k == Kind::Integer)
                        v.toLongLong(&ok);
                    else
                        v.toDouble(&ok);
                    if (!ok) {
                        refused = QStringLiteral(
                                      "%1 tablosunun %2 alanında sayı olmayan bir değer var (\"%3\"); "
                                      "sunucu bu alanda yalnız sayı tutar.")
                                      .arg(table, cols[i], QString::fromUtf8(v.left(40)));
                        // Leaves the row half written in chunk. That does no harm, since the outer
                        // loop stops on refused and the chunk is not sent.
                        break;
                    }
                    chunk.append(v);
                    continue;
                }
                appendEscaped(chunk, t, tl);
            }
            chunk.append('\n');
            ++n;
            // Rows are gathered and sent once 65536 bytes are reached, so there is no call for
            // each row. The last, smaller piece goes out after the loop.
            if (chunk.size() >= (1 << 16)) {
                if (PQputCopyData(conn, chunk.constData(), int(chunk.size())) != 1)
                    break;
                chunk.clear();
            }
        }
        sqlite3_finalize(st);
        if (!refused.isEmpty() || (rc != SQLITE_DONE && rc != SQLITE_ROW)) {
            const QString why = refused.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(h)) : refused;
            // An error text given to PQputCopyEnd makes the server fail the COPY and drop the rows
            // sent so far. Its results are read to the end, so the connection is free for the
            // rollback that the throw brings about.
            PQputCopyEnd(conn, "vazgeçildi");
            while (PGresult* r = PQgetResult(conn))
                PQclear(r);
            throw DbError(why);
        }
        if ((!chunk.isEmpty() && PQputCopyData(conn, chunk.constData(), int(chunk.size())) != 1) ||
            PQputCopyEnd(conn, nullptr) != 1)
            serverFailed(conn, table);
        finishCopy(conn, table);
        (void)n;
    }
    // Counted in the file, for the tables just copied: it says what the server should now hold,
    // not what was found there.
    report = countRows(file, tables);
    // The sequences take over from C_SAYI, never behind a key already given.
    const auto detailMax = [&] {
        // Seven tables draw their keys from the one Detail counter, so the highest key among them
        // decides.
        qint64 m = 0;
        for (const auto& [t, k] :
             {std::pair{"F_KUSAK", "Kus_Key"}, std::pair{"F_ANT", "Ant_Key"}, std::pair{"F_HAKEM", "Hak_Key"},
              std::pair{"F_SEM", "Sem_Key"}, std::pair{"F_DER", "Der_Key"}, std::pair{"F_GOR", "Gor_Key"},
              std::pair{"F_LNC", "Lnc_Key"}})
            m = std::max(m, maxKey(server, QLatin1String(t), QLatin1String(k)));
        return m;
    };
    for (const Counter k : allCounters()) {
        // The stored counter is raised if a copied key has passed it: with 40 in C_SAYI and a
        // highest key of 55, v becomes 55. For persons the keys in C_SILINEN count too, so that
        // one standing there is not given out again. The remaining counters are taken from C_SAYI
        // as they are.
        qint64 v = file.scalar(QStringLiteral("SELECT \"%1\" FROM C_SAYI LIMIT 1").arg(counterColumn(k))).toLongLong();
        if (k == Counter::Person)
            v = std::max({v, maxKey(server, QStringLiteral("C_MUSTERI"), QStringLiteral("Musteri_Key")),
                          maxKey(server, QStringLiteral("C_SILINEN"), QStringLiteral("Musteri_Key"))});
        else if (k == Counter::Detail)
            v = std::max(v, detailMax());
        else if (k == Counter::Club)
            v = std::max(v, maxKey(server, QStringLiteral("C_UYELIKSURESI"), QStringLiteral("Durum_Key")));
        setCounter(server, k, v);
    }
    // The keys the server gives itself go on after the copied ones.
    for (const auto& [table, key] :
         {std::pair{"c_silinen", "silinen_key"}, std::pair{"c_degisiklik", "degisiklik_key"}})
        if (server.hasTable(QLatin1String(table)))
            server.scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), COALESCE(max(%2), 0) + 1, "
                                         "false) FROM %1")
                              .arg(QLatin1String(table), QLatin1String(key)));
    // Islem_Key is numbered from a sequence named on its own, not one tied to the column. Without
    // a third argument setval marks the value as used, so a highest key of 12 makes the next one
    // 13. PostgreSQL does not undo setval on a rollback, so these steps belong after the tables
    // have loaded.
    if (server.hasTable(QStringLiteral("C_DEGISIKLIK")))
        server.scalar(
            QStringLiteral("SELECT setval('c_degisiklik_islem', COALESCE(max(Islem_Key), 0)) FROM "
                           "C_DEGISIKLIK"));
    tx.commit();
    return report;
}

}  // namespace zep::db
