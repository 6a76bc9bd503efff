/*
 * Turns the content type and body of a multipart/form-data request into a list of named parts.
 * boundaryOf takes the boundary out of the content type, and parseFormData then walks the body
 * with it from front to back: header lines, content, delimiter, and again. The parts refer to
 * their content by position, so a caller must keep the same body to read them. The first broken
 * rule ends the walk, and the parts found until then are dropped in favour of an error text.
 */
#include "site/multipart.h"

#include <QRegularExpression>

namespace zep::site {

namespace {

const QByteArray kCrlf = QByteArrayLiteral("\r\n");

bool boundaryCharsOk(const QByteArray& b)
{
    // A space is in the allowed set below, so it may stand inside a boundary; only as the last
    // character is it refused here.
    if (b.isEmpty() || b.size() > 70 || b.endsWith(' '))
        return false;
    static const QByteArray allowed = QByteArrayLiteral("'()+_,-./:=? ");
    for (char c : b) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum && !allowed.contains(c))
            return false;
    }
    return true;
}

// A parameter of a Content-Disposition line: name="value" (quoted; no
// escapes inside, as browsers and the program write them).
bool param(const QByteArray& line, const QByteArray& key, QByteArray* value)
{
    const QByteArray needle = key + QByteArrayLiteral("=\"");
    qsizetype from = 0;
    // Looking for name in: form-data; filename="a"; name="b" first hits the end of filename, where
    // the character before is an "e", so the search goes on and finds b. An opening quote that
    // never closes ends the search, and value is then left untouched.
    while ((from = line.indexOf(needle, from)) >= 0) {
        // The key must stand on its own: after "; " or at the start, not inside "filename=" for "name=".
        const bool own = from == 0 || line[from - 1] == ' ' || line[from - 1] == ';';
        const qsizetype start = from + needle.size();
        if (own) {
            const qsizetype end = line.indexOf('"', start);
            if (end < 0)
                return false;
            *value = line.mid(start, end - start);
            return true;
        }
        from = start;
    }
    return false;
}

}  // namespace

QByteArray boundaryOf(const QByteArray& contentType)
{
    const QList<QByteArray> items = contentType.split(';');
    if (items.isEmpty() || items.first().trimmed().toLower() != "multipart/form-data")
        return {};
    for (qsizetype i = 1; i < items.size(); ++i) {
        const QByteArray item = items[i].trimmed();
        if (!item.toLower().startsWith("boundary="))
            continue;
        // The value is cut from the item as it was sent, not from the lower-case copy, because
        // boundaries are case-sensitive. 9 is the length of "boundary=".
        QByteArray b = item.mid(9);
        // The size test keeps a single quote character from counting as both the opening and the
        // closing one.
        if (b.size() >= 2 && b.startsWith('"') && b.endsWith('"'))
            b = b.mid(1, b.size() - 2);
        return boundaryCharsOk(b) ? b : QByteArray();
    }
    return {};
}

FormData parseFormData(const QByteArray& body, const QByteArray& boundary, int maxParts)
{
    FormData out;
    auto fail = [&out](const char* why) {
        out.parts.clear();
        out.error = QString::fromUtf8(why);
        return out;
    };
    if (boundary.isEmpty())
        return fail("sınır (boundary) yok");
    const QByteArray dash = QByteArrayLiteral("--") + boundary;
    // The CRLF before a boundary belongs to the delimiter, not to the content, so it is not
    // counted in a part's length. The very first delimiter has no CRLF before it and is tested on
    // its own.
    const QByteArray delimiter = kCrlf + dash;
    if (!body.startsWith(dash + kCrlf))
        return fail("gövde sınırla başlamıyor");

    // At the top of each round pos stands on the first byte of a part's header lines, here just
    // after the opening delimiter and its CRLF.
    qsizetype pos = dash.size() + 2;
    for (;;) {
        // The count is tested before another part is read: with a limit of 16, a body of 16 parts
        // returns at its close delimiter, and a 17th part fails here.
        if (out.parts.size() >= maxParts)
            return fail("çok fazla bölüm var");
        const qsizetype headEnd = body.indexOf(kCrlf + kCrlf, pos);
        if (headEnd < 0)
            return fail("bir bölümün başlık satırları bitmiyor");
        FormPart part;
        bool disposition = false;
        const QByteArray head = body.mid(pos, headEnd - pos);
        qsizetype lineStart = 0;
        // The "<=" gives an empty head one round, in which its empty line is refused for having no
        // colon. After the last line lineStart is head.size() + 2, which ends the loop.
        while (lineStart <= head.size()) {
            qsizetype lineEnd = head.indexOf(kCrlf, lineStart);
            if (lineEnd < 0)
                lineEnd = head.size();
            const QByteArray line = head.mid(lineStart, lineEnd - lineStart);
            lineStart = lineEnd + 2;
            if (line.contains('\r') || line.contains('\n'))
                return fail("bir başlık satırı CRLF ile bitmiyor");
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                return fail("adı olmayan bir başlık satırı var");
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                if (disposition)
                    return fail("bir bölümde iki Content-Disposition satırı var");
                disposition = true;
                if (!value.toLower().startsWith("form-data"))
                    return fail("bir bölüm form-data değil");
                if (!param(value, "name", &part.name) || part.name.isEmpty())
                    return fail("bir bölümün alan adı yok");
                // The flag tells an empty filename="" from a part that has no filename at all; the
                // name alone would be empty in both cases.
                part.hasFileName = param(value, "filename", &part.fileName);
            } else if (name == "content-type") {
                part.contentType = value;
            } else if (name == "content-transfer-encoding") {
                if (value.toLower() != "binary")
                    return fail("bir bölüm kodlanmış");
            }
        }
        if (!disposition)
            return fail("bir bölümde Content-Disposition yok");
        part.offset = headEnd + 4;
        // The search begins at the content's first byte, so an empty part is found at once and
        // gets length 0.
        const qsizetype next = body.indexOf(delimiter, part.offset);
        if (next < 0)
            return fail("bir bölüm sınırla kapanmıyor");
        part.length = next - part.offset;
        out.parts.append(part);

        pos = next + delimiter.size();
        if (body.mid(pos, 2) == "--") {
            // The close delimiter: only CRLF and one zero byte may follow.
            const QByteArray rest = body.mid(pos + 2);
            if (!rest.isEmpty() && rest != kCrlf && rest != kCrlf + QByteArray(1, '\0') && rest != QByteArray(1, '\0'))
                return fail("kapanış sınırından sonra veri var");
            return out;
        }
        // Text that merely begins like the delimiter ends up here too: with boundary "ab", a
        // content line "--abc" is refused rather than taken as content.
        if (body.mid(pos, 2) != kCrlf)
            return fail("sınırdan sonra CRLF gelmiyor");
        pos += 2;
    }
}

}  // namespace zep::site
