/*
 * Upper-cases text one UTF-16 unit at a time and converts it to and from Windows-1254. Both
 * conversions share two tables, kHigh for 0x80 to 0x9F and kTurkish for six letters above that;
 * the remaining bytes equal their Latin-1 code. No state is kept, so calls may come in any order.
 */
#include "core/text.h"

namespace zep {

QChar turkishUpperKey(QChar c)
{
    // Dotted and dotless i are two letters here, so i must be caught before the a to z range
    // below, which would turn it into a plain I.
    switch (c.unicode()) {
        case u'i':
        case u'\u0130':  // İ
            return QChar(u'\u0130');
        case u'I':
        case u'\u0131':  // ı
            return QChar(u'I');
        case u'\u011F':  // ğ
            return QChar(u'\u011E');
        case u'\u00FC':  // ü
            return QChar(u'\u00DC');
        case u'\u015F':  // ş
            return QChar(u'\u015E');
        case u'\u00F6':  // ö
            return QChar(u'\u00D6');
        case u'\u00E7':  // ç
            return QChar(u'\u00C7');
        default:
            break;
    }
    if (c >= u'a' && c <= u'z')
        return QChar(char16_t(c.unicode() - u'a' + u'A'));
    return c;
}

QString turkishUpper(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        c = turkishUpperKey(c);
    return out;
}

QString asciiUpper(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(char16_t(c.unicode() - u'a' + u'A'));
    return out;
}

namespace {

// 0x80..0x9F; 0 marks a byte the code page leaves undefined.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0,      0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0,      0x0178,
};

// The six places where the code page differs from Latin-1 above 0x9F.
struct Turkish {
    unsigned char byte;
    char16_t ch;
};
constexpr Turkish kTurkish[] = {
    {0xD0, 0x011E}, {0xDD, 0x0130}, {0xDE, 0x015E}, {0xF0, 0x011F}, {0xFD, 0x0131}, {0xFE, 0x015F},
};

}  // namespace

QChar cp1254Char(unsigned char b)
{
    if (b < 0x80)
        return QChar(char16_t(b));
    if (b < 0xA0) {
        const char16_t u = kHigh[b - 0x80];
        return u ? QChar(u) : QChar(QChar::ReplacementCharacter);
    }
    // The six replaced bytes come before the Latin-1 fallback: 0xFD gives U+0131, not U+00FD.
    for (const Turkish& t : kTurkish)
        if (t.byte == b)
            return QChar(t.ch);
    return QChar(char16_t(b));
}

int cp1254Byte(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u;
    for (const Turkish& t : kTurkish) {
        if (t.ch == u)
            return t.byte;
        // U+00FD would otherwise pass the Latin-1 range below as byte 0xFD and read back as
        // U+0131.
        if (t.byte == u)  // the Latin-1 letters these bytes replace
            return -1;
    }
    if (u >= 0xA0 && u <= 0xFF)
        return u;
    // The euro sign U+20AC stands at index 0 and so gives byte 0x80.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] && kHigh[i] == u)
            return 0x80 + i;
    return -1;
}

QByteArray toCp1254(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        // A character stored as a surrogate pair fails for each half and gives two question marks.
        const int b = cp1254Byte(c);
        out.append(b < 0 ? '?' : char(b));
    }
    return out;
}

QString fromCp1254(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes)
        out.append(cp1254Char(static_cast<unsigned char>(b)));
    return out;
}

}  // namespace zep
