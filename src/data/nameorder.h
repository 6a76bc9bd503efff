#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>

// Turkish alphabetical order (A B C Ç D E F G Ğ H I İ J K L M N O Ö P R S Ş T U
// Ü V Y Z, letter by letter) for names, whatever the case of their letters, and
// the two forms of a name the person search compares.
//
// SQLite compares text byte by byte, which puts Ç, Ğ, İ, Ö, Ş and Ü after Z
// and every small letter after every capital. A custom collation would make
// the files unreadable to every other SQLite tool, so the order comes from a
// sort key instead: the name in Turkish capitals (i -> İ, ı -> I), each Turkish
// letter then becoming its Latin base letter followed by "~", which sorts after
// every letter, digit and blank. So "CZ" < "Ç" < "D", and "ılgın" < "ipek",
// which has the key of "İPEK". The key is computed by the engine's own
// replace() and upper() in an index expression (IX_MUSTERI_SIRA): whatever
// statement writes a name, the key beside it is right, with no help from the
// writer and nothing any SQLite tool cannot open or check. upper() turns a to z
// only, which is why the small Turkish letters (and the small i, whose capital
// is İ) are replaced before it. Blanks and digits come before letters.
namespace zep::db {

// The key as an SQL expression over the given column. The person list's
// statements must use exactly this text for the index to serve them.
QString nameOrderKey(const QString& column);

// The same key computed here, for lists sorted after reading.
QString nameSortKey(const QString& name);

// True when a comes before b in Turkish order.
bool nameLess(const QString& a, const QString& b);

// The key of the first releases (capitals only, small letters after Z), kept
// for the upgrade steps that made their indexes with it: a file at one of
// those versions is compared with the indexes of its own version.
QString nameOrderKeyOfCapitals(const QString& column);

// The name in Turkish capitals, as the entry fields' filter would have typed it
// (i -> İ, ı -> I, ç -> Ç, ...; a to z -> A to Z). Two names whose letters are
// the same but for their case have the same capitals.
QString nameCapitalsExpr(const QString& column);
QString nameCapitals(const QString& name);

// The name as a keyboard without Turkish letters types it: the capitals with
// Ç Ğ İ Ö Ş Ü (and Â Î Û) turned into C G I O S U (A I U), so I, İ, ı and i are
// one letter, and so are c and ç, g and ğ, o and ö, s and ş, u and ü.
QString nameFoldedExpr(const QString& column);
QString nameFolded(const QString& name);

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
