#pragma once

#include <QHash>
#include <QString>

namespace zep::db {
class Connection;
}

namespace zep::import {

// What an import writes beside the registry, attached to the registry's own
// connection for the candidate loop, so that one transaction commits a
// candidate's registry change, its mark in the result copy and its note in the
// run's log together: a run stopped anywhere (a kill, a failure) leaves the
// three agreeing, and a later run of the same package continues from them.
//
// The log (Aktarim.mdb beside the registry) holds the candidates of an
// unfinished run, by package; a run that completes clears its package's notes,
// so that importing a package again later is an import like any other.
//
// On a server the log is the registry's own table C_AKTARILAN, so a
// candidate's change and its note commit in one server transaction; the
// result copy is a file of this machine, which no server transaction
// reaches: it takes its marks from the log when the run ends (forget()), so
// a run stopped anywhere and imported again still ends as one run would. A
// package is imported by one desk at a time.
class RunFiles {
public:
    // Schema names of the attached files in the statements of the loop.
    static inline const QString kResult = QStringLiteral("sonuc");
    static inline const QString kLog = QStringLiteral("aktarim");

    // Throws db::DbError when a file cannot be attached, or (on a server) when
    // another desk is importing the same package.
    RunFiles(db::Connection& office, const QString& resultHost, const QString& logHost,
             const QString& packageId = {});
    ~RunFiles();
    RunFiles(const RunFiles&) = delete;
    RunFiles& operator=(const RunFiles&) = delete;

    // A candidate written by an earlier run of the package that did not end.
    struct Done {
        qint64 personKey = 0;
        QString registry;  // the registry number it was written with
        bool isNew = false;
        QString date;  // dd.mm.yyyy, the day it was written
    };
    QHash<qint64, Done> done(const QString& packageId);
    // In the candidate's transaction.
    void note(const QString& packageId, qint64 packageKey, const Done& done);
    // The run completed: on a server the result copy takes the marks of the
    // log's candidates first.
    void forget(const QString& packageId);
    // Whether the candidate's mark goes into the attached result copy in its
    // own transaction (a file), or comes from the log at the end (a server).
    bool marksNow() const { return !server_; }
    // On a server, for a candidate of a run that keeps no log (the package
    // could not be named): its mark goes into the result copy at once.
    void markAlone(qint64 packageKey, const QString& registry, const QString& date);

    // The log's file beside the registry's.
    static QString logFileFor(const QString& registryHost);

private:
    void detach();
    QString table() const;
    db::Connection& office_;
    QString resultHost_;
    QString lockedPackage_;
    bool server_ = false;
    bool result_ = false;
    bool log_ = false;
};

// A candidate's mark in the result copy: its registry number, the belt it was
// promoted to, the day and "FEDERASYON" as the last save, Terfi 2 (schema: the
// result copy's name where it is attached, empty for its own connection).
void markResult(db::Connection& c, const QString& schema, qint64 packageKey, const QString& registry,
                const QString& date);

// What names one package whatever folder it was unpacked into: the hash of
// the package file's bytes. Empty when the file cannot be read.
QString packageIdentity(const QString& packageHost);

}  // namespace zep::import
