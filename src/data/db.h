#pragma once

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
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

// One connection to one database file (SQLite inside, whatever its name).
// Rollback journal and synchronous FULL: a committed transaction is on disk and
// a copy of a closed file is whole. Every value goes in as a bound parameter.
class Connection {
public:
    // Throws DbError when the file cannot be opened.
    static std::unique_ptr<Connection> open(const QString& hostPath, OpenMode mode = OpenMode::ReadWrite);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& path() const { return path_; }
    // Opened read-only, or the file itself cannot be written (the engine then
    // opens it read-only even when asked for writing).
    bool readOnly() const { return readOnly_; }
    QSqlDatabase sql() const { return QSqlDatabase::database(name_, false); }
    // The engine's handle of the connection (for the checks that read the
    // file's pages through it); null when it is not open.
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

    // A consistent copy of the live database into a new file (VACUUM INTO),
    // taken while this connection stays open. An existing target is replaced.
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

private:
    // Statements are prepared once per connection and kept by their text;
    // a Running is one use of one of them (or of a statement of its own when
    // that text is still in use further up the stack).
    struct Statements;
    class Running;
    void applyPragmas();
    void dropStatements();
    friend class Transaction;
    Connection(QString name, QString path, bool readOnly);
    QString name_;
    QString path_;
    bool readOnly_;
    int depth_ = 0;
    int reopenings_ = 0;
    std::unique_ptr<Statements> statements_;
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
    bool outer_;  // BEGIN IMMEDIATE rather than a savepoint
    bool done_ = false;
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
