#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>

// Turkish alphabetical order (A B C Ç D E F G Ğ H I İ J K L M N O Ö P R S Ş T U
// Ü V Y Z, letter by letter) for names stored in upper case.
//
// SQLite compares text byte by byte, which puts Ç, Ğ, İ, Ö, Ş and Ü after Z.
// A custom collation would make the files unreadable to every other SQLite
// tool, so the order comes from a sort key instead: each Turkish letter
// becomes its Latin base letter followed by "~", which sorts after every
// letter, digit and blank, so "CZ" < "Ç" < "D". The key is computed by the
// engine's own replace() in an index expression (IX_MUSTERI_SIRA): whatever
// statement writes a name, the key beside it is right, with no help from the
// writer and nothing any SQLite tool cannot open or check. Blanks and digits
// come before letters, small letters after capitals.
namespace zep::db {

// The key as an SQL expression over the given column. The person list's
// statements must use exactly this text for the index to serve them.
QString nameOrderKey(const QString& column);

// The same key computed here, for lists sorted after reading.
QString nameSortKey(const QString& name);

// True when a comes before b in Turkish order.
bool nameLess(const QString& a, const QString& b);

// Sorts a list read from the database by a name, keeping the read order among
// equal names.
template <typename List, typename NameOf>
void sortByName(List& list, NameOf nameOf)
{
    std::stable_sort(list.begin(), list.end(),
                     [&](const auto& a, const auto& b) { return nameLess(nameOf(a), nameOf(b)); });
}

inline void sortNames(QStringList& names)
{
    sortByName(names, [](const QString& n) -> const QString& { return n; });
}

}  // namespace zep::db
