#pragma once

#include "reports/status.h"

#include <QHash>
#include <QList>
#include <QString>

namespace zep::db {
class Connection;
}

namespace zep::import {

// What an import writes beside the registry, attached to the registry's own
// connection for the run, so that one transaction commits a candidate's
// registry change, its mark in the result copy and its note in the run's
// log together: a run stopped anywhere (a kill, a failure) leaves the three
// agreeing, and a later run of the same package continues from them.
//
// The log (Aktarim.mdb beside the registry) keeps, by package, every
// candidate a run wrote with the lines the status list gave it, and whether
// a run of the package went to its end. A later run of the package (after a
// stop, or to put right what failed) takes those candidates as done: their
// marks go into the new result copy at once and their lines into its list,
// so the result copy always shows everyone the package promoted.
//
// On a server the log is the registry's own tables (C_AKTARILAN,
// C_AKTARIM), so a candidate's change and its note commit in one server
// transaction. The result copy is a file of this machine that no server
// transaction reaches: a candidate's mark goes into it on a connection of
// its own once the candidate has committed (committed()), and a stop in
// between is mended by the next run of the package, which marks every
// candidate of the log again.
class RunFiles {
public:
    // Schema names of the attached files in the statements of the run.
    static inline const QString kResult = QStringLiteral("sonuc");
    static inline const QString kLog = QStringLiteral("aktarim");

    // Throws db::DbError when a file cannot be attached.
    RunFiles(db::Connection& office, const QString& resultHost, const QString& logHost);
    ~RunFiles();
    RunFiles(const RunFiles&) = delete;
    RunFiles& operator=(const RunFiles&) = delete;

    // A candidate an earlier run of the package wrote.
    struct Done {
        qint64 personKey = 0;
        QString registry;  // the registry number it was written with
        bool isNew = false;
        QString date;                      // dd.mm.yyyy, the day it was written
        QList<reports::StatusLine> lines;  // its lines in that run's list
    };
    QHash<qint64, Done> done(const QString& packageId);
    // The day a run of the package went to its end (dd.mm.yyyy), or empty.
    QString finishedOn(const QString& packageId);
    // In the candidate's transaction.
    void note(const QString& packageId, qint64 packageKey, const Done& done);
    // A run went to its end.
    void finish(const QString& packageId, const QString& date);

    // The candidate's mark in the result copy: the registry number it has,
    // the new belt as the current one, the office's stamp of the day. In the
    // candidate's transaction; on a server it waits for committed().
    void markResult(qint64 packageKey, const QString& registry, const QString& date);
    // The candidate's transaction committed: on a server its marks go into
    // the result copy now. Throws db::DbError when the copy cannot take them.
    void committed();
    // The candidate's transaction was rolled back: its marks are dropped.
    void rolledBack() { pendingMarks_.clear(); }
    // The same on a connection to the result copy itself (schema "main").
    static void markResult(db::Connection& result, const QString& schema, qint64 packageKey, const QString& registry,
                           const QString& date);
    // Whether the registry still holds the person a note names, with the
    // number it was written with (a registry put back from a copy since may
    // not).
    bool stillHeld(const Done& done);

    // The log's file beside the registry's.
    static QString logFileFor(const QString& registryHost);

private:
    void detach();
    // The log's table as the statements name it.
    QString table(const QString& name) const;
    db::Connection& office_;
    QString resultHost_;
    bool server_ = false;
    struct Mark {
        qint64 packageKey = 0;
        QString registry;
        QString date;
    };
    QList<Mark> pendingMarks_;
    bool result_ = false;
    bool log_ = false;
};

// Lines of the status list as the log keeps them, and back.
QString encodeLines(const QList<reports::StatusLine>& lines);
QList<reports::StatusLine> decodeLines(const QString& text);

}  // namespace zep::import
