#include "web/clubwebname.h"

#include "core/text.h"

namespace zep::web {

namespace {

QString webChar(QChar c)
{
    switch (cp1254Byte(c)) {
        case 32:
            return QStringLiteral("_");
        case 46:
            return QStringLiteral("X1");
        case 199:
            return QStringLiteral("C1");
        case 208:
            return QStringLiteral("G1");
        case 214:
            return QStringLiteral("O1");
        case 220:
            return QStringLiteral("U1");
        case 221:
            return QStringLiteral("I1");
        case 222:
            return QStringLiteral("S1");
        default:
            break;
    }
    const ushort u = c.unicode();
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z'))
        return QString(c);
    return QStringLiteral("W1");
}

}  // namespace

QString clubWebName(const QString& clubName, const QString& region, const QString& accessCode)
{
    const QString joined = asciiUpper(clubName + region);
    const qsizetype n = accessCode.size();
    const qsizetype length = joined.size();
    QString mixed;
    if (n == 0) {
        mixed = joined;
    } else {
        // A joined text shorter than the code does not arise from valid club
        // names; the tail then starts at the text's first character and the
        // code's surplus characters follow on their own.
        const qsizetype headLength = qMax<qsizetype>(0, length - n);
        mixed = joined.left(headLength);
        for (qsizetype i = 0; i < n; ++i) {
            const qsizetype at = length - n + i;
            if (at >= 0)
                mixed += joined[at];
            mixed += accessCode[i];
        }
    }
    QString out;
    out.reserve(mixed.size() * 2);
    for (QChar c : mixed)
        out += webChar(c);
    return out;
}

}  // namespace zep::web
