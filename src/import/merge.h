#pragma once

#include <QHash>
#include <QSqlRecord>
#include <QString>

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
    // packageFolder: host folder of the package file (the candidates' photos).
    Merger(Context& ctx, db::Connection& office, person::PersonForm& form, db::Connection& resultCopy,
           reports::StatusReport& status, const QString& packageFolder);

    // An update of the registry person found (its lookup row: Musteri_Key,
    // Tip at least).
    void KayitGuncelle(const QSqlRecord& candidate, const QSqlRecord& found);
    // The candidate as a new person.
    void KayitYeniGir(const QSqlRecord& candidate);

    // The candidate's photo in the package folder (host path), or empty.
    QString candidatePhoto(qint64 packageKey) const;

private:
    void KayitIslemK(bool update, const QSqlRecord& candidate, qint64 targetKey);
    void copyColumns(bool update, const QSqlRecord& candidate);
    QString personPhoto(qint64 key) const;

    Context& ctx_;
    db::Connection& office_;
    person::PersonForm& form_;
    db::Connection& result_;
    reports::StatusReport& status_;
    QString folder_;
    QHash<QString, QString> photos_;  // lower-case file name -> host path
};

}  // namespace zep::import
