#pragma once

#include "data/db.h"

#include <QByteArrayView>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// The person list steps its hot statements through the engine itself: texts
// come out as the UTF-8 they are stored in, with no variant or UTF-16 copy of
// every value between. On a server the statement runs through the
// connection (its rows fetched at once: a page, a count), behind the same
// interface.
namespace zep::list {

// The engine handle beneath the connection; null while it is not open.
sqlite3* engineHandle(db::Connection& c);

// One statement on the connection's engine handle, finalized when it goes, so
// none stays open between events. Any failure raises DbError, and so does a
// walk that stops on an error rather than at its last row (a damaged page must
// not pass for the end of the rows).
class EngineStatement {
public:
    EngineStatement(db::Connection& c, const QString& sql);
    ~EngineStatement();
    EngineStatement(const EngineStatement&) = delete;
    EngineStatement& operator=(const EngineStatement&) = delete;

    // Binds the values in order: null, text (as UTF-8), double, else integer.
    void bind(const db::Params& params);
    // The next row; false at the end of the rows.
    bool next();

    qint64 integer(int column) const;
    double real(int column) const;
    // SQLITE_NULL, SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT or SQLITE_BLOB.
    int type(int column) const;
    bool isNull(int column) const;
    bool isText(int column) const;
    // Valid until the next step.
    QByteArrayView text(int column) const;
    // The value as the engine holds it: null, an integer, a double or a text,
    // so that it binds back as the same type.
    QVariant value(int column) const;

private:
    [[noreturn]] void fail() const;
    // The server's current row, column by column.
    const QVariant& at(int column) const;
    sqlite3* h_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
    QString sql_;
    db::Connection* server_ = nullptr;
    db::Params params_;
    QList<QVariantList> rows_;
    qsizetype row_ = -1;
    bool ran_ = false;
    mutable QList<QByteArray> texts_;
};

}  // namespace zep::list
