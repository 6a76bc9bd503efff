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
class RunFiles {
public:
    // Schema names of the attached files in the statements of the loop.
    static inline const QString kResult = QStringLiteral("sonuc");
    static inline const QString kLog = QStringLiteral("aktarim");

    // Throws db::DbError when a file cannot be attached.
    RunFiles(db::Connection& office, const QString& resultHost, const QString& logHost);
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
    // The run completed.
    void forget(const QString& packageId);

    // The log's file beside the registry's.
    static QString logFileFor(const QString& registryHost);

private:
    void detach();
    db::Connection& office_;
    bool result_ = false;
    bool log_ = false;
};

// What names one package whatever folder it was unpacked into: the hash of
// the package file's bytes. Empty when the file cannot be read.
QString packageIdentity(const QString& packageHost);

}  // namespace zep::import
