#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace zep {
struct Context;
namespace db {
class Connection;
}
}  // namespace zep

namespace zep::list {

// A deleted person as the recycle bin lists it.
struct DeletedPerson {
    qint64 id = 0;   // Silinen_Key
    qint64 key = 0;  // the person's Musteri_Key
    QString name;
    QString registryNumber;
    QDateTime deletedAt;
    QString user;
};

// The recycle bin of the club database (C_SILINEN): a deleted person's
// C_MUSTERI row, its detail rows, its photo and its companion member are kept
// there by the deletion, in the deletion's own transaction, and brought back
// together by restore(). Kept for a year: purge() drops what was deleted
// more than kKeepDays days before today.
class RecycleBin {
public:
    RecycleBin(Context& ctx, db::Connection& c) : ctx_(ctx), c_(c) {}

    // The detail tables a deletion empties of the person, in their order.
    static const QStringList& detailTables();

    // Puts the person into the bin. Runs inside the deletion's transaction,
    // before the person's rows are deleted; photoHost is the photo file
    // (which may be missing). Throws DbError. A file without the bin (one the
    // program only reads) keeps nothing.
    void keep(qint64 key, const QString& photoHost);
    // After the deletion's commit: the person's photo file goes (the note
    // keep() wrote finishes it at the next opening after a stop).
    void afterDeletion(qint64 key, const QString& photoHost);

    // The persons in the bin, the latest deletion first.
    QList<DeletedPerson> list();

    // A person deleted on the day today minus kKeepDays is kept, one deleted a
    // day before that is removed. Returns the number removed.
    static constexpr int kKeepDays = 365;
    int purge();

    // Brings the person back under its key and registry number, with its
    // detail rows, photo and companion member, in one transaction, and moves
    // the counters above its keys. Refused, with the reason and the holder
    // told and nothing changed, when the key or the registry, identity or
    // licence number is another person's meanwhile. Asks first; true when it
    // was brought back.
    bool restore(qint64 id);

    // Called between the commit of a bring-back and its photo's move (a seam
    // for the tests that stop the program there).
    std::function<void(qint64 key)> afterCommit;

private:
    Context& ctx_;
    db::Connection& c_;
};

}  // namespace zep::list
