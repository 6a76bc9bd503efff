#pragma once

#include "data/db.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <sqlite3.h>

// The records merge talks to SQLite directly for its many small statements;
// these are its few tools for that.
namespace zep::web::engine {

// Trimmed at both ends as the club side's query trims (SQLite's trim: blanks).
QByteArray trimBlanks(const QByteArray& s);
// A column read as text (UTF-8), as the old program's AsString read it: an
// empty column is empty text.
QByteArray columnText(sqlite3_stmt* st, int i);
QString quoted(const QString& name);
// The engine's handle of a connection of ours.
sqlite3* handleOf(const QSqlDatabase& db);

// Errors of the records file are the file's fault; errors of the club
// database are ours. The two are kept apart for the message.
struct FileFault : db::DbError {
    using db::DbError::DbError;
};

// One prepared statement, finalised on the way out.
struct Statement {
    sqlite3_stmt* st = nullptr;
    Statement(sqlite3* db, const QString& sql, bool ofTheFile = false)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(st);
            st = nullptr;
            if (ofTheFile)
                throw FileFault(why);
            throw db::DbError(why);
        }
    }
    ~Statement() { close(); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void close()
    {
        sqlite3_finalize(st);
        st = nullptr;
    }
    // After the last step: an error is thrown, the statement made ready for the next row.
    void done(int rc, sqlite3* db)
    {
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            throw db::DbError(why);
        }
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

}  // namespace zep::web::engine
