/*
 * Runs PostgreSQL servers for tests by handing a shell script a command and the server's folder,
 * and works on them through libpq over the socket in that folder. started() makes the folder and
 * runs the start command, while shared() keeps one server for the process behind a lock.
 * Administrative SQL goes through admin(), which opens and closes a session for each call. A
 * script, session or statement that fails there ends the process with qFatal, so callers check no
 * errors.
 */
#include "support/pgserver.h"

#include "data/db.h"
#include "data/schema.h"

#include <libpq-fe.h>
#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QTest>

namespace zep::test {

namespace {

QString script()
{
    QString source = qEnvironmentVariable("ZEP_TEST_SOURCE");
    if (source.isEmpty())
        source = QStringLiteral(ZEP_SOURCE_DIR);
    return source + QStringLiteral("/tests/support/pgserver.sh");
}

// Quotes a value for a libpq connection string: single quotes around it, a backslash before each
// quote and backslash. So a'b becomes 'a\'b', and spaces in a folder's name do no harm.
QString quoteValue(const QString& v)
{
    QString out = QStringLiteral("'");
    for (const QChar ch : v) {
        if (ch == u'\'' || ch == u'\\')
            out += u'\\';
        out += ch;
    }
    return out + u'\'';
}

// With the process id this makes database names distinct, also between processes on one shared
// server. It is atomic because tests may ask from several threads; relaxed order is enough, as
// only the number matters.
QAtomicInt gDatabases;

}  // namespace

bool serverRun()
{
    return qEnvironmentVariable("ZEP_TEST_ENGINE") == QLatin1String("server");
}

TestServer::TestServer(QString folder, bool owned) : folder_(std::move(folder)), owned_(owned) {}

TestServer::~TestServer()
{
    // A server started by someone else keeps running. The folder still exists here: dir_ is
    // destroyed, and the folder removed, only after this body has run.
    if (owned_)
        run(QStringLiteral("stop"));
}

TestServer& TestServer::shared()
{
    static QMutex lock;
    static std::unique_ptr<TestServer> server;
    QMutexLocker guard(&lock);
    if (!server) {
        // The variable alone is not enough: without a pid file in that folder the process starts a
        // server of its own.
        const QString folder = qEnvironmentVariable("ZEP_TEST_PG");
        if (!folder.isEmpty() && QFile::exists(folder + QStringLiteral("/data/postmaster.pid"))) {
            server.reset(new TestServer(folder, false));
        } else {
            // Stopped when the process ends, after every test of it.
            server = own();
        }
    }
    return *server;
}

std::unique_ptr<TestServer> TestServer::own()
{
    return started(QStringLiteral("durable"));
}

std::unique_ptr<TestServer> TestServer::durable()
{
    return started(QStringLiteral("bench"));
}

std::unique_ptr<TestServer> TestServer::started(const QString& how)
{
    // Below a folder every user may enter: the server's user must reach its own.
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zep-pg-XXXXXX"));
    if (!dir->isValid())
        qFatal("no temporary folder for a PostgreSQL server");
    // QTemporaryDir makes its folder for the owner alone. This opens it to 0755: others may enter
    // and read, not write.
    QFile::setPermissions(dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther);
    // The constructor is private, so make_unique cannot call it. The server gets a folder inside
    // the temporary one, and dir_ keeps that one alive as long as the object.
    std::unique_ptr<TestServer> s(new TestServer(dir->path() + QStringLiteral("/pg"), true));
    s->dir_ = std::move(dir);
    s->run(QStringLiteral("start"), {how});
    return s;
}

// Blocks until the script ends, for at most 120 seconds. The merged channels put its error output
// into the message below as well.
void TestServer::run(const QString& command, const QStringList& more)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/bin/sh"), QStringList{script(), command, folder_} + more);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("pgserver.sh %s %s failed: %s", qPrintable(command), qPrintable(folder_), p.readAll().constData());
}

QString TestServer::connectionString(const QString& database, const QString& user) const
{
    // All values go in with one arg() call, so a "%2" inside a folder's name is not taken for a
    // place to fill. The port is part of the socket's file name, even without TCP.
    return QStringLiteral("host=%1 port=5432 dbname=%2 user=%3")
        .arg(quoteValue(folder_), quoteValue(database), quoteValue(user));
}

QString TestServer::admin(const QString& sql, const QString& database)
{
    PGconn* conn = PQconnectdb(connectionString(database).toUtf8().constData());
    QString out;
    if (PQstatus(conn) != CONNECTION_OK) {
        // Copied first, because PQfinish frees the connection's own error text.
        const QString why = QString::fromUtf8(PQerrorMessage(conn));
        PQfinish(conn);
        qFatal("no administrator's session on the test server: %s", qPrintable(why));
    }
    PGresult* r = PQexec(conn, sql.toUtf8().constData());
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        const QString why = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        PQfinish(conn);
        qFatal("administrator's statement failed: %s\n%s", qPrintable(sql), qPrintable(why));
    }
    // PQexec gives only the last statement's result. A command without rows, an empty result and
    // an SQL NULL all come back as an empty string.
    if (st == PGRES_TUPLES_OK && PQntuples(r) > 0 && PQnfields(r) > 0)
        out = QString::fromUtf8(PQgetvalue(r, 0, 0));
    PQclear(r);
    PQfinish(conn);
    return out;
}

QString TestServer::createDatabase()
{
    const QString name =
        QStringLiteral("zt_%1_%2").arg(QCoreApplication::applicationPid()).arg(gDatabases.fetchAndAddRelaxed(1));
    // Byte order and ASCII-only case rules as the files have them; the
    // program's own columns compare byte by byte whatever the database says.
    admin(
        QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'")
            .arg(name));
    return name;
}

QString TestServer::createRegistry()
{
    if (template_.isEmpty()) {
        const QString name = createDatabase();
        {
            // The connection must be gone before the first copy: PostgreSQL refuses to copy a
            // template that other sessions are using.
            auto c = db::Connection::open(connectionString(name), db::OpenMode::ReadWrite);
            db::schema::ensureClub(*c);
        }
        template_ = name;
    }
    const QString name =
        QStringLiteral("zt_%1_%2").arg(QCoreApplication::applicationPid()).arg(gDatabases.fetchAndAddRelaxed(1));
    admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, template_));
    return name;
}

void TestServer::dropDatabase(const QString& name)
{
    // Without this check a cleanup after stop() could end the process, since admin() does not
    // return when it cannot connect.
    if (running())
        admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

int TestServer::cutSessions(const QString& database)
{
    // Matching the application name leaves other clients' sessions alone. pg_terminate_backend
    // only sends a signal, so a session may still be ending when this returns.
    return admin(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = '%1' "
                                "AND application_name = 'zep'")
                     .arg(database))
        .toInt();
}

void TestServer::stop()
{
    if (!owned_)
        qFatal("the shared test server is never stopped by a test");
    run(QStringLiteral("halt"));
}

void TestServer::start()
{
    if (!owned_)
        qFatal("the shared test server is never restarted by a test");
    run(QStringLiteral("resume"));
}

bool TestServer::running() const
{
    // Looks only for the server's pid file; no connection is tried.
    return QFile::exists(folder_ + QStringLiteral("/data/postmaster.pid"));
}

}  // namespace zep::test
