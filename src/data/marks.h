#pragma once

#include <QString>

// The person list's selection marks in C_MUSTERI.Klup_Yetkilisi. In club mode
// the same column holds the person's second title, so whatever shows the
// title there shows no mark.
namespace zep::db {

inline const QString kListUnmarked = QStringLiteral("o");
inline const QString kListMarked = QStringLiteral("ş");

inline bool isListMark(const QString& value)
{
    return value == kListUnmarked || value == kListMarked;
}

// The second title as shown in club mode: a mark is no title.
inline QString clubTitle(const QString& value)
{
    return isListMark(value) ? QString() : value;
}

}  // namespace zep::db
