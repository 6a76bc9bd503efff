#include "data/nameorder.h"

#include <utility>

namespace zep::db {

namespace {

// Letter, and what it becomes in the key. Â and Û are read as A and U; Î is
// the dotted I with a hat.
const std::pair<const char16_t*, const char*> kLetters[] = {
    {u"Ç", "C~"}, {u"Ğ", "G~"}, {u"İ", "I~"}, {u"Ö", "O~"}, {u"Ş", "S~"},
    {u"Ü", "U~"}, {u"Â", "A"},  {u"Î", "I~"}, {u"Û", "U"},
};

}  // namespace

QString nameOrderKey(const QString& column)
{
    QString sql = column;
    for (const auto& [letter, key] : kLetters)
        sql = QStringLiteral("replace(%1, '%2', '%3')").arg(sql, QString::fromUtf16(letter), QString::fromLatin1(key));
    return sql;
}

QString nameSortKey(const QString& name)
{
    QString key = name;
    for (const auto& [letter, k] : kLetters)
        key.replace(QString::fromUtf16(letter), QString::fromLatin1(k));
    return key;
}

bool nameLess(const QString& a, const QString& b)
{
    // Compared as the engine compares text: by the bytes of UTF-8.
    return nameSortKey(a).toUtf8() < nameSortKey(b).toUtf8();
}

}  // namespace zep::db
