#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QSqlQuery;
struct sqlite3;

namespace zep::db {

// A database statement failed. Carries the engine's text, which callers that
// face a person show after a message of their own, and the statement apart
// (for the log only: a person is never shown SQL). The open transaction rolls
// back.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& text, const QString& statement = {}, int engineCode = 0)
        : std::runtime_error(
              (statement.isEmpty() ? text : text + QStringLiteral(" [") + statement + u']').toStdString()),
          text_(text),
          statement_(statement),
          code_(engineCode)
    {}
    const QString& text() const { return text_; }
    const QString& statement() const { return statement_; }
    // The engine's extended result code (0 when the error is the program's own).
    int engineCode() const { return code_; }
    // Another connection held the lock the statement needed past the busy wait.
    bool lockedOut() const;

private:
    QString text_;
    QString statement_;
    int code_ = 0;
};

// The engine's own text of a query's last error (not the driver's wording).
QString engineText(const QSqlQuery& q);
// How long a statement waits for a lock another connection holds before it
// fails with lockedText(); for connections opened from now on.
void setBusyTimeout(int milliseconds);
int busyTimeout();
// The message of a statement that waited for a lock on the file in vain; it
// names the program that holds the lock where the system tells (Linux).
QString lockedText(const QString& hostPath = {});
// The program holding a lock on the file ("zepsite, süreç 1234"), other than
// this one; empty when none or unknown.
QString lockHolder(const QString& hostPath);

// The text of a write refused because the file can only be read.
QString readOnlyText();

// After a row loop: raises DbError when the loop ended on an error rather than
// at the end of the rows.
void throwIfStopped(const QSqlQuery& q, const QString& statement);

using Params = QVariantList;
using Rows = QList<QSqlRecord>;

enum class OpenMode {
    ReadWrite,  // the file must exist
    ReadOnly,   // the file must exist; nothing can be written
    Create,     // created when missing
};

// The two engines a registry lives on: a database file (SQLite inside,
// whatever its name), or a database on a PostgreSQL server, named by a
// connection string.
enum class Engine { File, Server };

// True when the text names a registry on a server ("postgresql://host/zep",
// "service=zep", "host=... dbname=...") rather than a file.
bool isServerString(const QString& where);

class EngineLink;

// One connection to one registry: a database file, or a database on a server.
// On a file: rollback journal and synchronous FULL, so a committed transaction
// is on disk and a copy of a closed file is whole. On a server: one session,
// its transactions the server's. Every value goes in as a bound parameter.
class Connection {
public:
    // A file's host path, or a server's connection string (isServerString).
    // Throws DbError when the registry cannot be opened, with a message for
    // the person at the screen.
    static std::unique_ptr<Connection> open(const QString& where, OpenMode mode = OpenMode::ReadWrite);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The host path of the file, or the server's connection string as given.
    const QString& path() const { return path_; }
    Engine engine() const;
    bool onServer() const { return engine() == Engine::Server; }
    // Opened read-only, or the file itself cannot be written (the engine then
    // opens it read-only even when asked for writing).
    bool readOnly() const { return readOnly_; }
    QSqlDatabase sql() const { return QSqlDatabase::database(name_, false); }
    // A name of the schema (table or column) as it is written between double
    // quotes: the file keeps names as they were written, the server folds
    // the unquoted names of the schema to lower case.
    QString quoted(const QString& name) const;
    // The engine's handle of a file's connection (for the checks that read
    // the file's pages through it); null when it is not open, or on a server.
    sqlite3* handle() const;

    // A statement without rows; returns the number of rows changed.
    // Every read below walks its rows to the end and raises DbError when the
    // walk stopped on an error (a damaged page), so a short result never passes
    // for the whole data.
    int exec(const QString& statement, const Params& params = {});
    // Every row of a query, fetched at once.
    Rows rows(const QString& query, const Params& params = {});
    // The first row, if any.
    std::optional<QSqlRecord> first(const QString& query, const Params& params = {});
    // The first column of the first row; a null QVariant when there is none.
    QVariant scalar(const QString& query, const Params& params = {});
    qint64 count(const QString& query, const Params& params = {});

    // The first row, in the query's order, whose column begins with the given
    // text (the locate of the forms; exact matches are compared by the caller).
    std::optional<QSqlRecord> locatePrefix(const QString& query, const Params& params, const QString& column,
                                           const QString& prefix);

    bool hasTable(const QString& table);
    QStringList columns(const QString& table);
    // The columns of a table or view as stored, by their names case-folded
    // (empty when there is no such table or view), remembered until the
    // schema changes: the insert and update helpers check every name they are
    // given against it.
    using ColumnNames = QHash<QString, QString>;
    ColumnNames knownColumns(const QString& table);
    // The columns of a table that hold numbers, by their stored names, where
    // the engine keeps to the column's type: on the server (a file stores what
    // it is given, as its affinity allows). Empty on a file.
    QSet<QString> numericColumns(const QString& table);

    // A consistent copy of the live database into a new file (VACUUM INTO),
    // taken while this connection stays open. An existing target is replaced.
    // From a server: the same file, made from one state of the server's
    // registry (servercopy.h); no transaction of this connection may be open.
    void copyTo(const QString& targetHostPath);

    int transactionDepth() const { return depth_; }

    // Closes the file (no transaction may be open) so that it can be replaced,
    // and opens the same path again, with the same checks and settings; the
    // object stays, so every window's reference to it stays valid.
    void close();
    void reopen();
    // How many times the file was opened again; what was learned of the file
    // before a reopen (it may be another file now) is stale when this changed.
    int reopenings() const { return reopenings_; }

    // Told each statement as it is sent, with its values (a benchmark sends
    // the same statements through the driver alone); none by default.
    using Observer = std::function<void(const QString& statement, const Params& params)>;
    void setObserver(Observer o) { observer_ = std::move(o); }

    // The server's session was lost (the server stopped, the network cut):
    // the next statement outside a transaction opens it again.
    bool lost() const;

private:
    // Statements are prepared once per connection and kept by their text;
    // a Running is one use of one of them (or of a statement of its own when
    // that text is still in use further up the stack).
    struct Statements;
    class Running;
    void dropStatements();
    // Before a statement: a lost session is opened again when no transaction
    // depends on it.
    void reconnectIfLost();
    template <typename Step>
    auto resending(const QString& statement, Step step);
    friend class Transaction;
    friend class Snapshot;
    Connection(QString name, QString path, std::unique_ptr<EngineLink> link);
    QString name_;
    QString path_;
    bool readOnly_ = false;
    int depth_ = 0;
    int reopenings_ = 0;
    std::unique_ptr<EngineLink> link_;
    std::unique_ptr<Statements> statements_;
    Observer observer_;
};

// Rolls back unless committed. Nests (savepoints), so a routine that needs a
// transaction takes one whether or not its caller has one open.
class Transaction {
public:
    explicit Transaction(Connection& c);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& c_;
    QString name_;
    bool outer_;  // the outermost transaction rather than a savepoint
    bool done_ = false;
};

// One state of the whole registry for every read made while it lives (a
// backup, a copy, a check): on a server a read-only transaction of repeatable
// read, on a file a read transaction. Must be the outermost transaction.
class Snapshot {
public:
    explicit Snapshot(Connection& c);
    ~Snapshot();
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

private:
    Connection& c_;
    bool open_ = false;
};

// Reading columns of a row as the forms do: an empty column reads as empty
// text or 0.
QString text(const QSqlRecord& r, const QString& column);
qint64 integer(const QSqlRecord& r, const QString& column);
double number(const QSqlRecord& r, const QString& column);
bool isEmpty(const QSqlRecord& r, const QString& column);
// A stored date shown as dd.mm.yyyy; empty when null.
QString date(const QSqlRecord& r, const QString& column);

// A bound value for a text field: the text itself (an empty text stays empty).
inline QVariant textValue(const QString& s)
{
    return QVariant(s);
}
// A bound value for a date field: ISO text, or NULL for an empty field.
QVariant dateValue(const QString& ddmmyyyy);
// A NULL of the given kind.
QVariant null();

}  // namespace zep::db
