#pragma once

#include "import/lines.h"
#include "import/progress.h"

#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace zep {
class Prompts;
namespace db {
class Connection;
}
}  // namespace zep

namespace zep::import {

class HeldPrompts;
class Matcher;
class Merger;
class PhotoSource;

// One candidate of a run, from its checks to its commit. The registry
// lookups, the checks and every write of a candidate happen in the one
// transaction that commits it (together with its mark in the result copy and
// its note in the run's log), so that a second desk writing the registry at
// the same time can neither slip a person in between a lookup and the write
// nor see half of a candidate. No box shows while that transaction is open: a
// question rolls it back, is asked, and the candidate is tried again with
// the answer; the form's messages show once it is over.
class CandidateStep {
public:
    CandidateStep(HeldPrompts& held, db::Connection& office, Matcher& matcher, Merger& merger, RunFiles& files,
                  PhotoSource& photos, const QString& packageId, const QString& today);

    // Inside a written candidate's transaction, before it commits (the
    // candidate's package key): a test stops a run there as a kill would.
    std::function<void(qint64)> beforeCommit;
    // Right after the commit, before the photo is written.
    std::function<void(qint64)> afterCommit;
    // Before the candidate's transaction begins.
    std::function<void(qint64)> beforeTransaction;

    // The candidate's lines in the status list.
    QList<reports::StatusLine> run(const QSqlRecord& candidate);
    // A candidate an earlier run of the package wrote (its note): its lines
    // as that run gave them; its photo again when that run did not end.
    // Empty when the registry no longer holds the person the note names:
    // the candidate is then imported as if no run had been before.
    std::optional<QList<reports::StatusLine>> resume(const QSqlRecord& candidate, const RunFiles::Done& done,
                                                     const QString& finishedOn);

    // The person the last candidate wrote (or an earlier run wrote for it); 0 when none.
    qint64 written() const { return written_; }

private:
    // What must hold of the person written before the commit.
    void checkOwnNumbers(qint64 personKey, const QStringList& columns);
    QString writePhoto(qint64 personKey, const QByteArray& bytes);

    HeldPrompts& held_;
    db::Connection& office_;
    Matcher& matcher_;
    Merger& merger_;
    RunFiles& files_;
    PhotoSource& photos_;
    QString packageId_;
    QString today_;
    qint64 written_ = 0;
};

}  // namespace zep::import
