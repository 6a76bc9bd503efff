#pragma once

#include "data/db.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <string>
#include <vector>

// The trigram path of the name search, for names that can use the index
// (nameCanUseIndex()): one pass over the index gives the matching keys, and
// so the count; when they are few, their names are read by key and sorted
// here, and the grid's pages are read by key from that list.
namespace zep::list {

// The keys of the persons whose names hold the criterion, ascending. Exact
// while the index is in step (refreshNameIndex()). Throws DbError.
std::vector<qint64> indexMatches(db::Connection& c, const QString& name);

// The persons among the keys that also hold the registry-number criterion
// (when it is not empty), in the list's order: the Turkish name order of
// IX_MUSTERI_SIRA (db::nameOrderKey), then Musteri_Key. Throws DbError.
QList<qint64> inListOrder(db::Connection& c, const std::vector<qint64>& keys, const QString& number);

// Keys as one bound value: a JSON array for json_each().
QByteArray keyArray(const qint64* keys, qsizetype count);

// The bytes of db::nameOrderKey()'s value for a name as the engine holds it
// (UTF-8, not necessarily valid). The engine derives the key with replace()
// over bytes; the key maps the name letter by letter, so each whole letter is
// looked up once through db::nameSortKey() and every other byte is kept.
class NameOrderBytes {
public:
    void append(QByteArrayView name, std::string& out);

private:
    QHash<char32_t, QByteArray> letters_;
};

}  // namespace zep::list
