#pragma once

#include "import/progress.h"

#include <QHash>
#include <QSqlRecord>
#include <QString>
#include <functional>
#include <optional>

namespace zep {
struct Context;
namespace db {
class Connection;
}
namespace person {
class PersonForm;
}
namespace reports {
class StatusReport;
}
}  // namespace zep

namespace zep::import {

// Writes one candidate of an exam package into the registry by driving the
// person record form in import mode, so that its checks and its save apply to
// imported persons as to typed ones; then copies the photo, records the
// outcome in the result copy and adds the candidate's coloured status line.
class Merger {
public:
    // packageFolder: host folder of the package file (the candidates' photos);
    // files: the result copy and the run's log, attached to office.
    Merger(Context& ctx, db::Connection& office, person::PersonForm& form, reports::StatusReport& status,
           const QString& packageFolder, RunFiles& files, const QString& packageId);

    // Inside a written candidate's transaction, before it commits.
    std::function<void(qint64)> beforeCommit;

    // A candidate an earlier, unfinished run of the package wrote already: its
    // result-copy mark and its line as that run gave them; nothing of the
    // registry is written again. False (nothing done) when the registry no
    // longer holds the person the earlier run wrote.
    bool resume(const QSqlRecord& candidate, const RunFiles::Done& done);

    // An update of the registry person found (its lookup row: Musteri_Key,
    // Tip at least).
    void KayitGuncelle(const QSqlRecord& candidate, const QSqlRecord& found);
    // The candidate as a new person.
    void KayitYeniGir(const QSqlRecord& candidate);

    // The candidate's photo in the package folder (host path), or empty.
    QString candidatePhoto(qint64 packageKey) const;

private:
    void KayitIslemK(bool update, const QSqlRecord& candidate, qint64 targetKey);
    // The columns kept from the registry (an update) because the package's
    // are empty or unfit; the names shown in the status list.
    QStringList copyColumns(bool update, const QSqlRecord& candidate);
    QString personPhoto(qint64 key) const;
    void markResult(qint64 packageKey, const QString& registry, const QString& date);
    void resultLine(bool update, bool saved, const QString& name, const QString& registry);
    // Club mode: the counter the save numbers a new person from, raised to the
    // highest registry number held, so that the number given is above them all.
    void raiseRegistryCounter();

    Context& ctx_;
    db::Connection& office_;
    person::PersonForm& form_;
    reports::StatusReport& status_;
    QString folder_;
    RunFiles& files_;
    QString packageId_;
    std::optional<qint64> heldMax_;   // the highest registry number held, once read
    QHash<QString, QString> photos_;  // lower-case file name -> host path
    // A server's run without a log: marks for the result copy, made once
    // the candidate's transaction has committed.
    struct Mark {
        qint64 packageKey = 0;
        QString registry;
        QString date;
    };
    QList<Mark> pendingMarks_;
};

}  // namespace zep::import
