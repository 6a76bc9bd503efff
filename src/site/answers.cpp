/*
 * Builds the fixed pieces of an HTTP answer: the head, the HTML page for an error status, and the
 * byte range a client asked for. The functions keep no state and send nothing; they only turn a
 * status, a length or a header into bytes or positions. A status has an English reason phrase for
 * the status line and, separately, a Turkish sentence for the page.
 */
#include "site/answers.h"

#include "site/pages.h"

namespace zep::site {

namespace {

// A status missing here still gives a valid status line, with "Error" as its phrase. A new status
// needs an entry here and, if readers should see a specific sentence, one in messageOf too.
const char* reasonOf(int status)
{
    switch (status) {
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 416:
            return "Range Not Satisfiable";
        case 422:
            return "Unprocessable Entity";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        case 507:
            return "Insufficient Storage";
        default:
            return "Error";
    }
}

QString messageOf(int status)
{
    switch (status) {
        case 408:
            return QStringLiteral("İstek zamanında tamamlanmadı.");
        case 411:
            return QStringLiteral("Gönderimin uzunluğu bildirilmedi.");
        case 413:
            return QStringLiteral("Gönderilen dosya izin verilen boyutu aşıyor.");
        case 416:
            return QStringLiteral("İstenen bölüm dosyada yok.");
        case 431:
            return QStringLiteral("İstek başlığı çok uzun.");
        case 501:
            return QStringLiteral("Bu istek türü desteklenmiyor.");
        case 503:
            return QStringLiteral("Sunucu şu anda çok meşgul. Lütfen daha sonra tekrar deneyiniz.");
        case 507:
            return QStringLiteral("Sunucuda yer kalmadı. Lütfen daha sonra tekrar deneyiniz.");
        // Statuses without their own sentence, 400 among them, share this general one.
        default:
            return QStringLiteral("İstek anlaşılamadı.");
    }
}

}  // namespace

// Ends with the blank line that closes the head, so the body must follow directly and be exactly
// length bytes. extra is inserted unchanged: it is either empty or made of complete header lines,
// each ending in "\r\n". Without close no Connection header is written, and HTTP/1.1 then keeps
// the connection open by default.
QByteArray answerHead(int status, const QByteArray& contentType, qint64 length, bool close, const QByteArray& extra)
{
    return QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(status) + ' ' + reasonOf(status) +
           QByteArrayLiteral("\r\nContent-Type: ") + contentType + QByteArrayLiteral("\r\nContent-Length: ") +
           QByteArray::number(length) +
           QByteArrayLiteral("\r\nCache-Control: no-store, no-cache\r\nPragma: no-cache\r\n") +
           (close ? QByteArrayLiteral("Connection: close\r\n") : QByteArray()) + extra + QByteArrayLiteral("\r\n");
}

QByteArray errorHtml(int status)
{
    return errorPage(status, messageOf(status)).html();
}

// Both ends of the result are inclusive, so a range holds last - first + 1 bytes. For a size of
// 1000, "bytes=500-" gives 500 to 999 and "bytes=990-2000" is cut to 990 to 999. Malformed
// headers, other units and lists of several ranges give no value, which differs from
// unsatisfiable: that marks a well-formed range with no byte in the file.
std::optional<ByteRange> requestedRange(const QByteArray& rangeHeader, qint64 size)
{
    const QByteArray v = rangeHeader.trimmed();
    if (!v.toLower().startsWith("bytes=") || v.contains(','))
        return std::nullopt;
    const QByteArray wanted = v.mid(6).trimmed();
    const qsizetype dash = wanted.indexOf('-');
    if (dash < 0)
        return std::nullopt;
    const QByteArray a = wanted.left(dash).trimmed(), b = wanted.mid(dash + 1).trimmed();
    auto number = [](const QByteArray& t, qint64* n) {
        // At most 18 digits are accepted, which always fit a qint64, so the conversion cannot
        // overflow. Signs are refused because only digits pass.
        if (t.isEmpty() || t.size() > 18)
            return false;
        for (char c : t)
            if (c < '0' || c > '9')
                return false;
        *n = t.toLongLong();
        return true;
    };
    ByteRange r;
    qint64 x = 0, y = 0;
    if (a.isEmpty()) {
        // The last y bytes.
        if (!number(b, &y))
            return std::nullopt;
        if (y == 0 || size == 0) {
            r.unsatisfiable = true;
            return r;
        }
        // For a size of 1000, "bytes=-200" gives 800 to 999. A suffix longer than the file, such
        // as 5000, is held at 0 and covers the whole file.
        r.first = std::max<qint64>(0, size - y);
        r.last = size - 1;
        return r;
    }
    if (!number(a, &x) || (!b.isEmpty() && (!number(b, &y) || y < x)))
        return std::nullopt;
    // This also catches an empty file, where even a start of 0 is past the end, so size - 1 below
    // is never negative.
    if (x >= size) {
        r.unsatisfiable = true;
        return r;
    }
    r.first = x;
    r.last = b.isEmpty() ? size - 1 : std::min(y, size - 1);
    return r;
}

}  // namespace zep::site
