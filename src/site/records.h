#pragma once

#include "site/office.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <memory>
#include <optional>

namespace zep::site {

// One club's records file as the site offers it.
struct RecordsFile {
    QString hostPath;  // the file to send
    QString stamp;     // 14 characters; changes exactly when the file's content changes
    qint64 size = 0;
    int persons = 0;
};

// The records files of the clubs: for each club a database of the club's
// format holding the club's persons as the office has registered them
// (registry numbers, belts), every row marked Terfi = 2 so the club's merge
// takes it. A file is made from the office registry when it is first asked
// for and made again only when the club's persons have changed since; the
// stamp is taken from the content, so an unchanged registry gives the club
// the same stamp (and no new download) at every start.
class RecordsStore {
public:
    // folderHost: where the files are kept (created when missing).
    RecordsStore(const OfficeRegistry& office, QString folderHost);

    // The club's current file, made or refreshed as needed. While the
    // registry file has not changed since the club's file was last found
    // current (its identity, size, time and SQLite's own change counter), the
    // file is handed out again without reading a person. Safe to call from
    // several threads at once. Throws db::DbError when the registry cannot be
    // read or the file not written.
    RecordsFile current(const Club& club);

    // Files being made are named with this prefix and a unique rest (the folder may be shared).
    void setPartialPrefix(const QString& prefix) { partialPrefix_ = prefix; }

    // How many times the persons of a club were read (to tell whether a file was made or handed out again).
    int personReads() const { return reads_.loadRelaxed(); }

    // "Fed" + federation club key + ".ZIP" in the store's folder.
    QString fileFor(const Club& club) const;

private:
    struct Known {
        QByteArray registry;
        RecordsFile file;
    };
    RecordsFile refreshed(const Club& club);
    QString digestOf(const Club& club, int* persons) const;
    void build(const Club& club, const QString& targetHost) const;

    const OfficeRegistry& office_;
    QString folder_;
    QString partialPrefix_ = QStringLiteral(".partial-");
    QMutex lock_;
    mutable QAtomicInt reads_;
    QHash<qint64, Known> known_;
    QHash<qint64, std::shared_ptr<QMutex>> clubLocks_;
};

}  // namespace zep::site
