// The registry on a PostgreSQL server, through Qt's QPSQL driver. libpq itself
// is called only to read the connection string, to tell why a connection
// failed and whether the session is still there.
#include "data/dialect.h"
#include "data/schema.h"
#include "data/enginelink.h"
#include "data/server.h"
#include "data/serverstring.h"

#include <libpq-fe.h>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QSqlRecord>

namespace zep::db {

namespace {

// The handle is borrowed from the driver and may be null, so callers check it before giving it to
// libpq.
PGconn* handleOf(const QSqlDatabase& db)
{
    return serverHandle(db);
}

// The server's code of an error (SQLSTATE), of five characters.
QString sqlState(const QSqlError& e)
{
    // The driver's native code counts as SQLSTATE only at exactly five characters. An empty result
    // means the server itself reported nothing, which statementError() reads as a lost session.
    const QString code = e.nativeErrorCode();
    return code.size() == 5 ? code : QString();
}

QString libpqText(PGconn* conn)
{
    return conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QString();
}

// One connection attempt of libpq's own, to learn what the driver could not say.
struct Attempt {
    // Blocks until libpq has connected or given up, for at most connect_timeout on each host it
    // tries. The UTF-8 text is a temporary that lives until PQconnectdb() returns.
    explicit Attempt(const QString& conninfo) : conn(PQconnectdb(conninfo.toUtf8().constData())) {}
    // A failed attempt must be finished too, since libpq keeps a connection object for it that
    // holds the error text; null is accepted. Copying is deleted because two owners would finish
    // one connection twice.
    ~Attempt() { PQfinish(conn); }
    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;
    bool ok() const { return conn && PQstatus(conn) == CONNECTION_OK; }
    PGconn* conn;
};

// With text "A" and detail "B" the result is A, a carriage return and "(B)"; an empty detail adds
// no empty parentheses.
QString withDetail(const QString& text, const QString& detail)
{
    return detail.isEmpty() ? text : text + QStringLiteral("\r(") + detail + u')';
}

// One link serves one connection over its whole life, through every reopening. configure() hands
// over the options, open() connects or explains the failure, and opened() prepares the new
// session. After that statementError() and lost() decide between them whether the session still
// counts as alive; broken_ carries that verdict from the first to the second.
class ServerLink final : public EngineLink {
public:
    ServerLink(QString where, OpenMode mode) : where_(std::move(where)), mode_(mode), parsed_(parseServerString(where_))
    {
        // A refused string ends here, before any network contact, so every constructed link holds
        // usable options.
        if (!parsed_)
            throw DbError(parsed_.error);
        // An unreachable server must not hold the window for minutes.
        if (!parsed_.options.contains(QStringLiteral("connect_timeout")))
            parsed_.options.insert(QStringLiteral("connect_timeout"), QStringLiteral("10"));
        // Both defaults yield to a value in the string itself. PQconninfoParse() looks at neither
        // the environment nor service files, so a value set only there counts as absent and the
        // default here wins over it.
        if (!parsed_.options.contains(QStringLiteral("application_name")))
            parsed_.options.insert(QStringLiteral("application_name"), QStringLiteral("zep"));
    }

    Engine engine() const override { return Engine::Server; }
    QString driver() const override { return QStringLiteral("QPSQL"); }

    void configure(QSqlDatabase& db) override
    {
        if (!db.isValid())
            throw DbError(QStringLiteral(
                "Bu bilgisayarda PostgreSQL sürücüsü (libqt6sql6-psql) kurulu değil; sunucudaki veritabanı "
                "açılamaz."));
        // The whole connection string travels as connect options, so host, port and database are
        // not set on the QSqlDatabase separately.
        db.setConnectOptions(parsed_.conninfo());
    }

    void open(QSqlDatabase& db) override
    {
        if (db.open()) {
            // Only a successful opening clears the mark; until then lost() keeps answering true.
            broken_ = false;
            return;
        }
        // The driver's text is taken before the close. diagnose() then makes connections of its
        // own, which do not touch this database object.
        const QString driverText = db.lastError().databaseText().trimmed();
        db.close();
        throw DbError(diagnose(driverText));
    }

    // Runs on each fresh session, since the SET commands below last only as long as the session
    // and are gone after a reconnect.
    void opened(Connection& c, bool& readOnly) override
    {
        const QSqlDatabase db = c.sql();
        PGconn* conn = handleOf(db);
        // Without a handle the version is passed as 0, which serverVersionProblem() refuses as
        // unknown.
        const QString old = serverVersionProblem(conn ? PQserverVersion(conn) : 0);
        if (!old.isEmpty())
            throw DbError(old);
        // PostgreSQL reads a bare number here as milliseconds. A statement that waits longer for a
        // lock fails with 55P03, which statementError() turns into the message about another desk.
        c.exec(QStringLiteral("SET lock_timeout = %1").arg(busyTimeout()));
        // The server's notices ("already exists, skipping") are no news here.
        c.exec(QStringLiteral("SET client_min_messages = warning"));
        if (mode_ == OpenMode::ReadOnly)
            c.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
        // A role that may not change the persons (the site's) reads only.
        readOnly = mode_ == OpenMode::ReadOnly ||
                   c.scalar(QStringLiteral("SELECT CASE WHEN to_regclass('c_musteri') IS NULL THEN 1 "
                                           "WHEN has_table_privilege('c_musteri', 'UPDATE') THEN 1 ELSE 0 END"))
                           .toInt() == 0;
        // A reopened session may meet a schema changed in the meantime, so whatever was remembered
        // under the old stamp must not match any more.
        ++stamp_;
    }

    // The order of the tests matters: a lost session is recognised first, whatever the code, then
    // the known SQLSTATEs, and what is left keeps the server's own text. An empty state sets
    // broken_ before lost() is asked, so such an error always gets the message about the broken
    // connection.
    DbError statementError(const QSqlDatabase& db, const QSqlError& e, const QString& statement) override
    {
        const QString state = sqlState(e);
        const QString text = engineTextOf(e).trimmed();
        // An error without the server's code came from this side of the
        // wire: the session is taken for lost (libpq does not always say so
        // when the server went away mid-statement) and made anew before the
        // next statement.
        if (state.isEmpty())
            broken_ = true;
        // Class 08 holds the connection exceptions; 57P covers a server that is shutting down, has
        // crashed or is still starting, for example 57P01 after an administrator's stop.
        if (lost(db) || state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
            return DbError(withDetail(QStringLiteral("Veritabanı sunucusuyla bağlantı koptu; bu işlem kaydedilmedi, "
                                                     "hiçbir kayıt yarım kalmadı. Sunucu yeniden çalışınca işlemi "
                                                     "tekrarlayınız: program bağlantıyı kendisi yeniden kurar."),
                                      text),
                           statement);
        if (state == QLatin1String("55P03"))
            return DbError(QStringLiteral("Kayıtlardan biri o sırada başka bir masanın (ya da sitenin) işleminde. "
                                          "%1 beklendi, sırası gelmedi. Biraz sonra yeniden deneyiniz.")
                               .arg(waitText(busyTimeout())),
                           statement);
        // 40P01 is a deadlock the server resolved by ending this transaction, 40001 a
        // serialization failure. Both can succeed when the whole transaction is run again.
        if (state == QLatin1String("40P01") || state == QLatin1String("40001"))
            return DbError(QStringLiteral("İşlem başka bir masanın aynı anda yaptığı bir işlemle çakıştı ve geri "
                                          "alındı; hiçbir şey değişmedi. Yeniden deneyiniz."),
                           statement);
        // 25006 is a write inside a read-only transaction, as a session opened with
        // OpenMode::ReadOnly gets it; 42501 is a missing privilege of the role.
        if (state == QLatin1String("25006") || state == QLatin1String("42501"))
            return DbError(withDetail(QStringLiteral("Bu bağlantının veritabanında bu işleme yetkisi yok."), text),
                           statement);
        return DbError(text, statement);
    }

    QString begin() const override { return QStringLiteral("BEGIN"); }
    // Every query in this transaction sees the same state. PostgreSQL fixes that state at the
    // first query after BEGIN, not at BEGIN itself, so a caller that needs it fixed at a given
    // moment must run a query then.
    QString beginSnapshot() const override
    {
        return QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    }

    // Unquoted names are stored in small letters, so C_MUSTERI is looked up as c_musteri. Tables,
    // views, partitioned tables and materialized views count; an index or a sequence of that name
    // does not.
    bool hasTable(Connection& c, const QString& table) override
    {
        return c.count(QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                      "WHERE n.nspname = current_schema() AND c.relname = lower(?) "
                                      "AND c.relkind IN ('r', 'v', 'p', 'm')"),
                       {table}) > 0;
    }

    // Names come in the server's spelling and in the order of the table's columns; an unknown
    // table gives an empty list. Positive attnum leaves out system columns such as ctid, and
    // attisdropped those that were removed but keep their catalog row.
    QStringList columns(Connection& c, const QString& table) override
    {
        QStringList out;
        for (const QSqlRecord& r :
             c.rows(QStringLiteral("SELECT a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                                   "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                   "WHERE n.nspname = current_schema() AND c.relname = lower(?) "
                                   "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
                    {table}))
            out.append(r.value(0).toString());
        return out;
    }

    // Compares the column's own type, so a column of a domain over one of these types is not
    // listed.
    QStringList numericColumns(Connection& c, const QString& table) override
    {
        QStringList out;
        for (const QSqlRecord& r :
             c.rows(QStringLiteral("SELECT a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                                   "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                   "WHERE n.nspname = current_schema() AND c.relname = lower(?) "
                                   "AND a.attnum > 0 AND NOT a.attisdropped AND a.atttypid IN "
                                   "('int2'::regtype, 'int4'::regtype, 'int8'::regtype, 'float4'::regtype, "
                                   "'float8'::regtype, 'numeric'::regtype)"),
                    {table}))
            out.append(r.value(0).toString());
        return out;
    }

    // The catalog is not read before each write: the schema changes only by
    // the program's own upgrade steps, which run through a connection that
    // notes them here.
    qint64 schemaStamp(Connection&) override { return stamp_; }
    void schemaMayHaveChanged() override { ++stamp_; }

    // PQstatus() reports only what libpq has already noticed and sends nothing to the server.
    // broken_ therefore comes first, for sessions statementError() gave up while libpq still calls
    // them good.
    bool lost(const QSqlDatabase& db) const override
    {
        if (broken_ || !db.isOpen())
            return true;
        PGconn* conn = handleOf(db);
        return !conn || PQstatus(conn) == CONNECTION_BAD;
    }

    // A quote inside the name is doubled, as SQL requires: a"b becomes "a""b".
    QString quoted(const QString& name) const override
    {
        return u'"' + dialect::serverName(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
    }
    bool foldsNames() const override { return true; }
    // Parameters always need a prepared statement. Without them the first word decides, because
    // the server cannot prepare commands such as SET, CREATE or GRANT: "SET lock_timeout = 5"
    // gives false, "  with x as ..." gives true.
    bool prepares(const QString& statement, qsizetype params) const override
    {
        if (params > 0)
            return true;
        const QStringView s = QStringView(statement).trimmed();
        for (const char* word : {"SELECT", "INSERT", "UPDATE", "DELETE", "WITH", "VALUES"})
            if (s.startsWith(QLatin1String(word), Qt::CaseInsensitive))
                return true;
        return false;
    }

private:
    // Narrows the cause step by step: first whether a server answers, then whether libpq itself
    // gets in, then whether the role gets into another database, and last what happened with the
    // password. Each step relies on the earlier ones having ruled out their causes. It makes
    // several connection attempts, so it may block for a multiple of connect_timeout.
    QString diagnose(const QString& driverText) const
    {
        const QString where = parsed_.describe();
        const QString conninfo = parsed_.conninfo();
        // PQping() needs no valid role, password or database, so its answer concerns the server
        // alone. A server that accepts connections falls to the default branch, where the login is
        // examined.
        switch (PQping(conninfo.toUtf8().constData())) {
            case PQPING_NO_RESPONSE:
                return withDetail(QStringLiteral("Veritabanı sunucusuna ulaşılamadı: %1. Sunucu çalışmıyor ya da bu "
                                                 "bilgisayardan erişilemiyor.")
                                      .arg(where),
                                  driverText);
            case PQPING_NO_ATTEMPT:
                return withDetail(QStringLiteral("Veritabanı sunucusunun bağlantı metni kullanılamıyor."), driverText);
            case PQPING_REJECT:
                return withDetail(QStringLiteral("Veritabanı sunucusu (%1) şu anda bağlantı kabul etmiyor; "
                                                 "açılıyor ya da kapanıyor olabilir.")
                                      .arg(where),
                                  driverText);
            default:
                break;
        }
        const Attempt first(conninfo);
        // libpq connected where the driver had failed, so only the driver's text can tell more.
        if (first.ok())
            return withDetail(QStringLiteral("Veritabanı sunucusuna bağlanılamadı: %1.").arg(where), driverText);
        // These are the names libpq really used, including those it took from a service file, the
        // environment or its defaults, which parsed_ does not hold.
        const QString database = QString::fromUtf8(PQdb(first.conn));
        const QString user = QString::fromUtf8(PQuser(first.conn));
        const bool needed = PQconnectionNeedsPassword(first.conn);
        const bool used = PQconnectionUsedPassword(first.conn);
        const QString detail = libpqText(first.conn);
        // The same role on the server's own database tells a missing database
        // from a refused role.
        for (const char* maintenance : {"postgres", "template1"}) {
            const Attempt other(parsed_.conninfoWith(QStringLiteral("dbname"), QLatin1String(maintenance)));
            // A role may be kept out of one of the two databases, so a refusal only moves on to
            // the next. If both refuse, the loop ends without a verdict and the password is looked
            // at.
            if (!other.ok())
                continue;
            // The bytes need a variable of their own, because values points into them until
            // PQexecParams() returns.
            const QByteArray name = database.toUtf8();
            const char* values[] = {name.constData()};
            PGresult* r = PQexecParams(other.conn, "SELECT 1 FROM pg_database WHERE datname = $1", 1, nullptr, values,
                                       nullptr, nullptr, 0);
            const bool exists = r && PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0;
            PQclear(r);
            if (!exists)
                return QStringLiteral(
                           "Veritabanı sunucusunda \"%1\" adlı veritabanı yok. Adı ZEP.INI'deki "
                           "bağlantı metninden denetleyiniz; boş bir veritabanını sunucunun yöneticisi "
                           "açar (createdb), tablolarını program kurar.")
                    .arg(database);
            // The role got into another database of the same server and the wanted one exists, so
            // the refusal concerns this database alone.
            return withDetail(
                QStringLiteral("\"%1\" kullanıcısının \"%2\" veritabanına bağlanma izni yok.").arg(user, database),
                detail);
        }
        // The server asked for a password and libpq found none; in the next test one was sent and
        // the login failed all the same.
        if (needed)
            return QStringLiteral(
                       "Veritabanı sunucusu \"%1\" kullanıcısı için şifre istiyor, ama bu bilgisayarda o "
                       "bağlantı için şifre yok. Şifreyi kullanıcının ~/.pgpass dosyasına yazınız.")
                .arg(user);
        if (used)
            return QStringLiteral(
                       "Veritabanı sunucusu \"%1\" kullanıcısının şifresini kabul etmedi. ~/.pgpass "
                       "dosyasındaki şifreyi denetleyiniz.")
                .arg(user);
        return withDetail(QStringLiteral("Veritabanı sunucusu bağlantıyı reddetti: %1.").arg(where), detail);
    }

    // parsed_ is initialised from where_, and members are built in the order declared here, so
    // where_ must stay above it.
    QString where_;
    OpenMode mode_;
    ServerString parsed_;
    qint64 stamp_ = 0;
    // Set by statementError() on an error without SQLSTATE, cleared by the next successful open().
    bool broken_ = false;
};

}  // namespace

// Returns null for an invalid database, one without a driver, or a driver whose handle is of
// another type. The connection stays the driver's: callers must not finish it, nor keep the
// pointer past a close.
pg_conn* serverHandle(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid())
        return nullptr;
    const char* type = h.typeName();
    // PGconn is a typedef of pg_conn, and the variant may carry either name. The type must be
    // checked before the cast below, which reads the variant's bytes as such a pointer.
    if (qstrcmp(type, "PGconn*") != 0 && qstrcmp(type, "pg_conn*") != 0)
        return nullptr;
    return *static_cast<PGconn* const*>(h.constData());
}

// Throws DbError at once if the connection string is refused.
std::unique_ptr<EngineLink> serverLink(const QString& where, OpenMode mode)
{
    return std::make_unique<ServerLink>(where, mode);
}

// Leaves the role with read rights on the registry's current schema, and can be run again for the
// same role. A role without UPDATE on c_musteri is then opened read-only by opened().
void grantSiteReader(Connection& office, const QString& role)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    if (!office.onServer())
        throw DbError(QStringLiteral("Site rolü yalnız sunucudaki bir veritabanında tanımlanır."));
    // GRANT takes no parameters, so the role goes into the statement text unquoted and must fit
    // this pattern. One character and up to 62 more make 63, the longest name PostgreSQL keeps by
    // default.
    if (!plain.match(role).hasMatch())
        throw DbError(QStringLiteral("Rol adı küçük harf, rakam ve alt çizgiden oluşmalı: ") + role);
    if (office.count(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = ?"), {role}) != 1)
        throw DbError(QStringLiteral("Sunucuda %1 adlı rol yok; önce sunucunun yöneticisi açmalı (createuser).").arg(role));
    // quote_ident() adds quotes where a name needs them, so both names can be put into the
    // statements as they come.
    const QString database = office.scalar(QStringLiteral("SELECT quote_ident(current_database())")).toString();
    const QString schema = office.scalar(QStringLiteral("SELECT quote_ident(current_schema())")).toString();
    // PostgreSQL treats grants as part of the transaction, so they take effect together at the
    // commit. The secrets' table has to exist before the grants on all tables, which reach only
    // tables already there.
    Transaction tx(office);
    // The secrets' table is read by the site from its first request on.
    schema::ensureSiteSecrets(office);
    office.exec(QStringLiteral("GRANT CONNECT, TEMPORARY ON DATABASE %1 TO %2").arg(database, role));
    office.exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, role));
    // The revoke comes first so that a role which had been granted write rights directly ends up
    // with SELECT alone; after the grant it would take that away as well.
    office.exec(QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA %1 FROM %2").arg(schema, role));
    office.exec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2").arg(schema, role));
    office.exec(QStringLiteral("REVOKE ALL ON ALL SEQUENCES IN SCHEMA %1 FROM %2").arg(schema, role));
    office.exec(QStringLiteral("GRANT SELECT ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(schema, role));
    // Tables the program makes later (an upgrade step's) are read as well.
    office.exec(QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA %1 GRANT SELECT ON TABLES TO %2").arg(schema, role));
    // Default privileges apply only to objects later created by the role that runs this statement,
    // so it should be the one that runs the upgrades.
    office.exec(
        QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA %1 GRANT SELECT ON SEQUENCES TO %2").arg(schema, role));
    tx.commit();
}

// Returns an empty text when the version suffices, otherwise the message for the screen.
QString serverVersionProblem(int versionNum)
{
    if (versionNum >= kMinimumServerVersion)
        return {};
    // From version 10 on the major number is versionNum / 10000: 160004 gives "16". Before that
    // two parts name a release: 90603 gives 9 and 906 % 100 = 6, so "9.6". Zero, libpq's answer
    // without a usable connection, is shown as unknown.
    const QString have = versionNum <= 0 ? QStringLiteral("bilinmiyor")
                         : versionNum >= 100000
                             ? QString::number(versionNum / 10000)
                             : QStringLiteral("%1.%2").arg(versionNum / 10000).arg(versionNum / 100 % 100);
    return QStringLiteral(
               "Veritabanı sunucusu bu program için eski (PostgreSQL %1). Program en az PostgreSQL %2 ister; "
               "sunucuyu yükseltiniz.")
        .arg(have)
        .arg(kMinimumServerVersion / 10000);
}

}  // namespace zep::db
