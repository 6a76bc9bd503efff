#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// The PostgreSQL servers of the tests (tests/support/pgserver.sh makes them):
// a folder of their own, reached through a socket in it only, run as an
// unprivileged user. Nothing is installed or started by hand.
namespace zep::test {

// True when this run of a test class is its run on the server (CTest runs
// each class marked ZEP_TEST_BOTH twice: on a file and, with
// ZEP_TEST_ENGINE=server, on the server).
bool serverRun();

class TestServer {
public:
    // The server of this test run: the one the CTest fixture started (its
    // folder in ZEP_TEST_PG), else one started for this process alone and
    // stopped when it ends. Shared by the tests that run at the same time:
    // never stopped by a test.
    static TestServer& shared();
    // A server of the caller's own, which it may stop and start again; every
    // commit is written before it is told, so that a stop loses none.
    static std::unique_ptr<TestServer> own();
    // The same, writing as an office's server writes (every commit on the
    // disk), for the benchmarks.
    static std::unique_ptr<TestServer> durable();
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    const QString& folder() const { return folder_; }
    // A connection string for a database of this server.
    QString connectionString(const QString& database, const QString& user = QStringLiteral("zep")) const;
    // A new empty database, made for the caller; returns its name.
    QString createDatabase();
    // A new database with the program's schema, as the program makes it on an
    // empty one (copied from one made once for the process).
    QString createRegistry();
    // Gone with every session on it.
    void dropDatabase(const QString& name);
    // Runs statements as the server's administrator; returns the first
    // column of the first row of the last one. Fails the test on an error.
    QString admin(const QString& sql, const QString& database = QStringLiteral("postgres"));
    // Ends every session of the program on the database (a cut connection).
    int cutSessions(const QString& database);

    // An own server only.
    void stop();  // as the machine would stop it when it dies: immediately, no checkpoint
    void start();
    bool running() const;

private:
    TestServer(QString folder, bool owned);
    static std::unique_ptr<TestServer> started(const QString& how);
    void run(const QString& command, const QStringList& more = {});
    QString folder_;
    QString template_;
    bool owned_ = false;
    std::unique_ptr<QTemporaryDir> dir_;
};

}  // namespace zep::test
