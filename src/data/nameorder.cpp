#include "data/nameorder.h"

#include "core/text.h"

#include <utility>

namespace zep::db {

namespace {

using Letters = std::pair<const char16_t*, const char16_t*>;

// The small letters whose capitals upper() does not give, replaced before it.
// The small i is among them: its capital is İ, not I.
const Letters kSmall[] = {
    {u"ç", u"Ç"}, {u"ğ", u"Ğ"}, {u"ı", u"I"}, {u"i", u"İ"}, {u"ö", u"Ö"},
    {u"ş", u"Ş"}, {u"ü", u"Ü"}, {u"â", u"Â"}, {u"î", u"Î"}, {u"û", u"Û"},
};

// A capital and what it becomes in the sort key. Â and Û are read as A and U;
// Î is the dotted I with a hat.
const Letters kKey[] = {
    {u"Ç", u"C~"}, {u"Ğ", u"G~"}, {u"İ", u"I~"}, {u"Ö", u"O~"}, {u"Ş", u"S~"},
    {u"Ü", u"U~"}, {u"Â", u"A"},  {u"Î", u"I~"}, {u"Û", u"U"},
};

// A capital and its letter on a keyboard without Turkish letters.
const Letters kFolded[] = {
    {u"Ç", u"C"}, {u"Ğ", u"G"}, {u"İ", u"I"}, {u"Ö", u"O"}, {u"Ş", u"S"},
    {u"Ü", u"U"}, {u"Â", u"A"}, {u"Î", u"I"}, {u"Û", u"U"},
};

template <size_t N>
QString replacedExpr(QString sql, const Letters (&table)[N])
{
    for (const auto& [from, to] : table)
        sql = QStringLiteral("replace(%1, '%2', '%3')").arg(sql, QString::fromUtf16(from), QString::fromUtf16(to));
    return sql;
}

template <size_t N>
QString replaced(QString text, const Letters (&table)[N])
{
    for (const auto& [from, to] : table)
        text.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    return text;
}

}  // namespace

QString nameCapitalsExpr(const QString& column)
{
    return QStringLiteral("upper(%1)").arg(replacedExpr(column, kSmall));
}

QString nameCapitals(const QString& name)
{
    // As the engine's upper(): a to z only.
    return asciiUpper(replaced(name, kSmall));
}

QString nameOrderKey(const QString& column)
{
    return replacedExpr(nameCapitalsExpr(column), kKey);
}

QString nameSortKey(const QString& name)
{
    return replaced(nameCapitals(name), kKey);
}

QString nameFoldedExpr(const QString& column)
{
    return replacedExpr(nameCapitalsExpr(column), kFolded);
}

QString nameFolded(const QString& name)
{
    return replaced(nameCapitals(name), kFolded);
}

QString nameOrderKeyOfCapitals(const QString& column)
{
    return replacedExpr(column, kKey);
}

bool nameLess(const QString& a, const QString& b)
{
    // Compared as the engine compares text: by the bytes of UTF-8.
    return nameSortKey(a).toUtf8() < nameSortKey(b).toUtf8();
}

}  // namespace zep::db
