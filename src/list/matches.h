#pragma once

#include "data/db.h"
#include "list/nameindex.h"
#include "list/sortorder.h"

#include <QByteArray>
#include <vector>

// The trigram path of the name search, for names that can use the index
// (nameCanUseIndex()): one pass over the index gives the matching keys, and
// so the count; when they are few, they are put in the list's order here and
// the grid reads its pages by key from that list.
namespace zep::list {

// The keys of the persons whose names hold the criterion, its letters folded
// (list/search.h), ascending. Exact while the index is in step
// (refreshNameIndex()). Throws DbError.
std::vector<qint64> indexMatches(db::Connection& c, const QString& name);
// Those whose names hold the criterion's own letters, ascending. Throws DbError.
std::vector<qint64> exactIndexMatches(db::Connection& c, const QString& name);

// The persons of the criteria found by one walk along the name order
// (IX_MUSTERI_SIRA, which holds the folded names and their capitals), in that
// order, and which of them have the name criterion's own letters; for names
// the trigram index cannot serve, and for files without it. Throws DbError.
struct Walked {
    std::vector<qint64> keys;
    std::vector<char> exact;  // beside each key
};
Walked walkNameOrder(db::Connection& c, const QString& name, const QString& number);

// Puts the persons with the exact letters before the others, keeping the
// order within each part. exactKeys: ascending.
void exactFirst(std::vector<qint64>& keys, const std::vector<qint64>& exactKeys);
void exactFirst(std::vector<qint64>& keys, const std::vector<char>& exact);

// Those of the keys whose registry number holds the criterion. Throws DbError.
std::vector<qint64> withNumber(db::Connection& c, const std::vector<qint64>& keys, const QString& number);

// Puts the keys into another order than the names A to Z, reading each
// person's sort keys by key. Throws DbError.
void sortByOrder(db::Connection& c, std::vector<qint64>& keys, const SortOrder& order);

// Keys as one bound value: a JSON array for json_each() on a file, an array
// of the server's ("{1,2}") there.
QByteArray keyArray(db::Engine engine, const qint64* keys, qsizetype count);

// Where each person stands in the list's order (IX_MUSTERI_SIRA: the Turkish
// name order, then Musteri_Key), read by one walk over that index and kept
// while the names stay as they were, so that the matches of a search are put
// in order without reading their names.
//
// Whether they did is told by the trigram index: every change of a name that
// has a trigram, before or after, writes to the index once its note is applied
// (which the search does first), and that rewrites the index's structure
// record. A name without a trigram can change unseen, but such a person never
// matches a search of three letters or more, and its change leaves the order
// among the others as it was.
class ListOrder {
public:
    void clear();
    // Sorts the keys into the list's order, reading the order first when the
    // index has changed since it was last read. now: where the file stood when
    // the keys were read; while it stands where it did at the last look, no
    // commit can have changed the index, which is then not looked at. Throws
    // DbError, also when a key is not in the file.
    void sort(db::Connection& c, std::vector<qint64>& keys, const FileStamp& now = {});
    // How many times the order was read (a test can tell a stale one apart).
    int reads() const { return reads_; }

private:
    static constexpr quint32 kNone = 0xffffffffu;
    void read(db::Connection& c, QByteArray version);
    bool place(qint64 key, quint32& rank) const;

    QByteArray version_;  // the index's state when the order was read
    FileStamp looked_;    // where the file stood when the index was last looked at
    const void* handle_ = nullptr;
    int reopenings_ = -1;
    bool read_ = false;
    int reads_ = 0;
    // The rank of each key: by the key itself when the keys are dense, else
    // (key, rank) pairs sorted by key.
    std::vector<quint32> byKey_;
    std::vector<std::pair<qint64, quint32>> pairs_;
};

}  // namespace zep::list
