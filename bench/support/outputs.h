#pragma once

#include "data/archive.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

// What two runs made, reduced to what can be compared: a database by its
// schema and every row of every table (values with their types), an archive
// by its entries' names and contents (a database entry by what it holds).
namespace zep::bench {

// The schema and the rows of a database file; empty when it cannot be read.
inline QByteArray databaseDigest(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {};
    }
    QCryptographicHash h(QCryptographicHash::Sha256);
    bool ok = true;
    auto each = [&](const QByteArray& sql, auto&& row) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
            ok = false;
            return;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            row(st);
        ok = ok && rc == SQLITE_DONE;
        sqlite3_finalize(st);
    };
    QList<QByteArray> tables;
    each("SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name", [&](sqlite3_stmt* st) {
        for (int i = 0; i < 4; ++i) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            h.addData(QByteArray(t ? t : "~") + '\x1f');
        }
        if (qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "table") == 0)
            tables.append(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    });
    for (const QByteArray& t : tables) {
        h.addData("TABLE " + t + '\n');
        // In the order the table is stored (rowid or primary key): the same for the same content and schema.
        each("SELECT * FROM \"" + QByteArray(t).replace('"', "\"\"") + '"', [&](sqlite3_stmt* st) {
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                h.addData(QByteArray::number(sqlite3_column_type(st, i)) + ':');
                h.addData(
                    QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
                h.addData("\x1f");
            }
            h.addData("\n");
        });
    }
    sqlite3_close(db);
    return ok ? h.result() : QByteArray();
}

// Every entry of an archive, by name (as written), with the digest of its
// content; a database entry (".mdb") by what it holds. Unpacked into scratch.
inline QMap<QString, QByteArray> archiveContents(const QString& archive, const QString& scratch)
{
    QMap<QString, QByteArray> out;
    QDir(scratch).removeRecursively();
    const archive::Result r = archive::unpack(archive, scratch);
    if (!r.ok)
        return out;
    const QStringList names = QDir(scratch).entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString path = scratch + u'/' + name;
        if (name.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive)) {
            out.insert(name, "db:" + databaseDigest(path));
        } else {
            QFile f(path);
            QCryptographicHash h(QCryptographicHash::Sha256);
            if (f.open(QIODevice::ReadOnly) && h.addData(&f))
                out.insert(name, h.result());
        }
    }
    QDir(scratch).removeRecursively();
    return out;
}

}  // namespace zep::bench
