/*
 * Converts between numbers and the text of entry fields. Both parsers trim the text, check it
 * character by character and only then let Qt convert it, so exponents, group separators and words
 * such as "inf" never get through. Unreadable text gives nullopt, which keeps it distinct from a
 * real zero.
 */
#include "core/numbers.h"

#include <charconv>
#include <cmath>

namespace zep::numbers {

std::optional<double> parseDecimalComma(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    bool digits = false;
    bool comma = false;
    QString normal = t.left(i);
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            digits = true;
            normal.append(c);
        } else if (c == u',' && !comma) {
            comma = true;
            normal.append(u'.');
        } else {
            return std::nullopt;
        }
    }
    // Refuses an empty text, a lone sign and a lone comma; ",5" passes and reads as 0.5.
    if (!digits)
        return std::nullopt;
    bool ok = false;
    const double v = normal.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString formatDecimalComma(double value)
{
    if (!std::isfinite(value))
        return {};
    // The shortest digits that read back as the same number, never with an
    // exponent, which the parser (like the users' fields) does not take.
    char buf[400];
    // The longest fixed forms, those near 5e-324, stay below 330 characters, so the buffer always
    // suffices and r.ec needs no check.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    QString s = QString::fromLatin1(buf, r.ptr - buf);
    s.replace(u'.', u',');
    return s;
}

std::optional<qint64> parseInteger(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    qsizetype i = (t[0] == u'+' || t[0] == u'-') ? 1 : 0;
    if (i == t.size())
        return std::nullopt;
    for (qsizetype j = i; j < t.size(); ++j)
        if (t[j] < u'0' || t[j] > u'9')
            return std::nullopt;
    // Only digits are left here, so a failed conversion means the value does not fit into 64 bits.
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString zeroPadded(qint64 value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

}  // namespace zep::numbers
