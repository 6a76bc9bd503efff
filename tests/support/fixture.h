#pragma once

#include "core/context.h"
#include "data/db.h"
#include "support/pgserver.h"
#include "support/scriptedprompts.h"

#include <QTemporaryDir>
#include <memory>

namespace zep::test {

// A program folder of its own for one test: drive C (with C:\CO\TRN_PROG\),
// drives A and D as further folders, settings files, a fixed clock
// (21.12.2026 10:30), this edition in region mode, a logged-in admin user and
// scripted prompts and the federation site set to a closed local port, all
// reachable through context().
class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();

    Context& context() { return *context_; }
    ScriptedPrompts& prompts() { return prompts_; }
    Edition& edition() { return edition_; }
    Session& session() { return session_; }
    Volumes& volumes() { return volumes_; }
    FixedClock& clock() { return clock_; }
    Settings& userSettings() { return *user_; }
    Settings& installSettings() { return *install_; }

    // Host folder of a drive letter ("C" is the program's root).
    QString drive(QChar letter) const;
    QString host(const QString& logical) const { return toHost(logical, volumes_); }
    // Host path of C:\CO\TRN_PROG\ + name.
    QString programFile(const QString& name) const;

    // Creates the registry with the schema and, unless told not to, the
    // reference rows and a club identity record; returns a connection. On a
    // server run (serverRun()) a database of its own on the test server, which
    // ZEP.INI names as the office's registry; else C:\CO\TRN_PROG\PLT.MDB.
    // OnFile: a club's database, which stays on its file on a server run too.
    enum class Where { ForRun, OnFile };
    db::Connection& createClubDatabase(bool reference = true, bool clubIdentity = true, Where where = Where::ForRun);
    db::Connection& club() { return *club_; }
    // Where the registry is: the file's host path or the server's connection
    // string (what the program opens, Context::registry()).
    QString registry() const;
    bool onServer() const { return !database_.isEmpty(); }
    // The server's name of the registry's database; empty on a file.
    const QString& databaseName() const { return database_; }
    // Another connection to the registry, as another desk opens it.
    std::unique_ptr<db::Connection> openRegistry(db::OpenMode mode = db::OpenMode::ReadWrite) const;

private:
    QTemporaryDir dir_;
    ScriptedPrompts prompts_;
    FixedClock clock_;
    Edition edition_;
    Session session_;
    Volumes volumes_;
    std::unique_ptr<Settings> user_;
    std::unique_ptr<Settings> install_;
    std::unique_ptr<Context> context_;
    std::unique_ptr<db::Connection> club_;
    QString database_;
};

// A write the engine refuses with the given text, as a full disk or a broken
// server refuses it: a trigger `name` that raises it, `when` as "BEFORE
// INSERT ON F_HAKEM" or "BEFORE UPDATE OF E16 ON C_MUSTERI" (a file's or the
// server's trigger, as the connection's engine wants it). unrefuse drops it.
// condition: a row's condition of the trigger ("old.Musteri_Key = 2"), or none.
void refuse(db::Connection& c, const QString& name, const QString& when, const QString& text,
            const QString& condition = {});
void unrefuse(db::Connection& c, const QString& name, const QString& table);

// The first column of every row of the query, joined by commas (what a
// group_concat gives on the file, written once for both engines).
QString joined(db::Connection& c, const QString& query, const db::Params& params = {});

// Inserts a person with the given columns (Musteri_Key taken from the counter
// when not given) and returns its key.
qint64 addPerson(db::Connection& c, QVariantMap columns);

}  // namespace zep::test
