#include "data/nameorder.h"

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

// The capital of one character, as the replacements of kSmall and the
// engine's upper() give it.
char16_t capital(char16_t c)
{
    switch (c) {
        case u'ç':
            return u'Ç';
        case u'ğ':
            return u'Ğ';
        case u'ı':
            return u'I';
        case u'i':
            return u'İ';
        case u'ö':
            return u'Ö';
        case u'ş':
            return u'Ş';
        case u'ü':
            return u'Ü';
        case u'â':
            return u'Â';
        case u'î':
            return u'Î';
        case u'û':
            return u'Û';
        default:
            return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
    }
}

// A capital's letter on a keyboard without Turkish letters (kFolded).
char16_t folded(char16_t c)
{
    switch (c) {
        case u'Ç':
            return u'C';
        case u'Ğ':
            return u'G';
        case u'İ':
        case u'Î':
            return u'I';
        case u'Ö':
            return u'O';
        case u'Ş':
            return u'S';
        case u'Ü':
        case u'Û':
            return u'U';
        case u'Â':
            return u'A';
        default:
            return c;
    }
}

// Whether a capital takes the "~" after its base letter in the key (kKey).
bool marked(char16_t c)
{
    switch (c) {
        case u'Ç':
        case u'Ğ':
        case u'İ':
        case u'Ö':
        case u'Ş':
        case u'Ü':
        case u'Î':
            return true;
        default:
            return false;
    }
}

}  // namespace

QString nameCapitalsExpr(const QString& column)
{
    return QStringLiteral("upper(%1)").arg(replacedExpr(column, kSmall));
}

// The forms below go letter by letter, with no text made on the way: the
// person search computes them for every criterion typed. formsAgreeWithTheEngine
// (tests) holds them to the expressions above.
QString nameCapitals(const QString& name)
{
    QString out(name.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    for (const QChar ch : name)
        *o++ = capital(ch.unicode());
    return out;
}

QString nameOrderKey(const QString& column)
{
    return replacedExpr(nameCapitalsExpr(column), kKey);
}

QString nameSortKey(const QString& name)
{
    QString out;
    out.reserve(name.size() + 4);
    for (const QChar ch : name) {
        const char16_t c = capital(ch.unicode());
        out += QChar(folded(c));
        if (marked(c))
            out += u'~';
    }
    return out;
}

QString nameFoldedExpr(const QString& column)
{
    return replacedExpr(nameCapitalsExpr(column), kFolded);
}

QString nameFolded(const QString& name)
{
    QString out(name.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    for (const QChar ch : name)
        *o++ = folded(capital(ch.unicode()));
    return out;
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
