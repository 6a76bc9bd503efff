#include "site/head.h"

#include <optional>

namespace zep::site {

namespace {

bool isTokenByte(uchar c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    static const QByteArray marks = QByteArrayLiteral("!#$%&'*+-.^_`|~");
    return c != 0 && marks.contains(char(c));
}

// A field value: visible bytes, blanks and tabs, and bytes above ASCII; no other control byte.
bool isValueByte(uchar c)
{
    return c == '\t' || (c >= 0x20 && c != 0x7f);
}

// An origin-form target: visible ASCII, no fragment (a browser never sends one).
bool isTargetByte(uchar c)
{
    return c > 0x20 && c < 0x7f && c != '#';
}

bool knownMethod(const QByteArray& m)
{
    static const QList<QByteArray> methods = {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS"};
    return methods.contains(m);
}

int readRequestLine(const QByteArray& line, RequestHead& h)
{
    const qsizetype a = line.indexOf(' ');
    const qsizetype b = a < 0 ? -1 : line.indexOf(' ', a + 1);
    if (a <= 0 || b < 0 || line.indexOf(' ', b + 1) >= 0)
        return 400;
    const QByteArray method = line.left(a), target = line.mid(a + 1, b - a - 1), version = line.mid(b + 1);
    for (char c : method)
        if (!isTokenByte(uchar(c)))
            return 400;
    if (target.isEmpty() || target.front() != '/')
        return 400;
    for (char c : target)
        if (!isTargetByte(uchar(c)))
            return 400;
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return 400;
    h.method = method;
    h.target = target;
    h.version = version;
    h.close = version == "HTTP/1.0";
    if (!knownMethod(method))
        return 501;
    return 0;
}

struct FieldState {
    std::optional<qint64> length;
    QList<QByteArray> seen;
};

// Fields that decide who asks and what the body is: given twice, two readers could each take another one.
bool singleField(const QByteArray& name)
{
    return name == "authorization" || name == "content-type" || name == "host" || name == "content-length";
}

// A field line as far as it can be judged alone: no fold (a line that begins with a blank is read as part of
// the field before it by some parsers and as a field of its own by others), a token before the colon, no
// control byte after it.
int fieldLineRefusal(const QByteArray& line)
{
    if (line.isEmpty() || line.front() == ' ' || line.front() == '\t')
        return 400;
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return 400;
    for (qsizetype i = 0; i < colon; ++i)
        if (!isTokenByte(uchar(line[i])))
            return 400;
    for (qsizetype i = colon + 1; i < line.size(); ++i)
        if (!isValueByte(uchar(line[i])))
            return 400;
    return 0;
}

int readFieldLine(const QByteArray& line, RequestHead& h, FieldState& s)
{
    if (const int refuse = fieldLineRefusal(line))
        return refuse;
    const qsizetype colon = line.indexOf(':');
    const QByteArray name = line.left(colon).toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (singleField(name)) {
        if (s.seen.contains(name))
            return 400;
        s.seen.append(name);
    }
    h.fields.append({name, value});
    if (name == "transfer-encoding")
        return 411;
    // The site speaks nothing but HTTP/1.x: a proxy in front could take an upgrade for a tunnel of its own.
    if (name == "upgrade")
        return 400;
    if (name == "connection") {
        for (const QByteArray& token : value.split(','))
            if (token.trimmed().toLower() == "close")
                h.close = true;
    }
    if (name == "content-length") {
        if (value.isEmpty() || value.size() > 18)
            return 400;
        for (char c : value)
            if (c < '0' || c > '9')
                return 400;
        s.length = value.toLongLong();
    }
    return 0;
}

// Splits at CRLF; false when a CR or LF stands anywhere else.
bool splitLines(const QByteArray& bytes, QList<QByteArray>* lines)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype end = bytes.indexOf("\r\n", from);
        const QByteArray line = bytes.mid(from, end < 0 ? -1 : end - from);
        if (line.contains('\r') || line.contains('\n'))
            return false;
        lines->append(line);
        if (end < 0)
            return true;
        from = end + 2;
    }
}

}  // namespace

QByteArray RequestHead::field(const QByteArray& lowerName) const
{
    for (const auto& f : fields)
        if (f.first == lowerName)
            return f.second;
    return {};
}

QByteArray RequestHead::route() const
{
    QByteArray r = target;
    const qsizetype q = r.indexOf('?');
    if (q >= 0)
        r.truncate(q);
    // The log shows a route, never what a stranger chose to write into it beyond a sane length.
    r.truncate(120);
    for (char& c : r)
        if (uchar(c) < 0x21 || uchar(c) >= 0x7f)
            c = '?';
    return r;
}

namespace {

// The lines of a head, or of its part whose lines have ended (whole: false; the length rule then waits).
HeadRead readLines(const QList<QByteArray>& lines, bool whole)
{
    HeadRead out;
    RequestHead& h = out.head;
    if ((out.refuse = readRequestLine(lines.first(), h)))
        return out;
    FieldState s;
    for (qsizetype i = 1; i < lines.size(); ++i)
        if ((out.refuse = readFieldLine(lines[i], h, s)))
            return out;
    if (whole && !s.length && (h.method == "POST" || h.method == "PUT")) {
        out.refuse = 411;
        return out;
    }
    h.length = s.length.value_or(0);
    return out;
}

}  // namespace

HeadRead readRequestHead(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    if (!splitLines(bytes, &lines)) {
        HeadRead out;
        // Still read what can be read, for the log.
        RequestHead first;
        if (readRequestLine(bytes.left(bytes.indexOf('\n')).trimmed(), first) == 0) {
            out.head.method = first.method;
            out.head.target = first.target;
        }
        out.refuse = 400;
        return out;
    }
    return readLines(lines, true);
}

qsizetype HeadScanner::feed(const char* data, qsizetype n)
{
    if (ended_ || refusal_)
        return 0;
    qsizetype used = 0;
    while (used < n && !ended_ && !refusal_) {
        const uchar prev = bytes_.isEmpty() ? 0 : uchar(bytes_.back());
        const uchar c = uchar(data[used++]);
        bytes_.append(char(c));
        if (prev == '\r' && c != '\n') {
            refusal_ = 400;
        } else if (c == '\n') {
            if (prev != '\r') {
                refusal_ = 400;
                break;
            }
            // A line has ended: the bytes from lineStart_ up to its CR.
            const qsizetype end = bytes_.size() - 2;
            if (end == lineStart_) {
                if (lineStart_ == 0)
                    refusal_ = 400;
                else
                    ended_ = true;
            } else if (lineStart_ == 0) {
                RequestHead h;
                refusal_ = readRequestLine(bytes_.left(end), h);
            } else {
                refusal_ = fieldLineRefusal(bytes_.mid(lineStart_, end - lineStart_));
            }
            lineStart_ = bytes_.size();
        } else if (c != '\r' && c != '\t' && (c < 0x20 || c == 0x7f)) {
            refusal_ = 400;
        }
    }
    return used;
}

QByteArray HeadScanner::head() const
{
    return ended_ ? bytes_.left(bytes_.size() - 4) : bytes_;
}

void HeadScanner::clear()
{
    bytes_.clear();
    lineStart_ = 0;
    refusal_ = 0;
    ended_ = false;
}

int headPrefixRefusal(const QByteArray& partial)
{
    HeadScanner s;
    s.feed(partial.constData(), partial.size());
    return s.refusal();
}

QByteArray addressKey(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    if (v4)
        return QByteArray::number(ip4);
    const Q_IPV6ADDR ip6 = address.toIPv6Address();
    return QByteArray(reinterpret_cast<const char*>(ip6.c), 8).toHex() + "::/64";
}

bool isTrustedProxy(const QHostAddress& peer, const QList<QHostAddress>& trustedProxies)
{
    for (const QHostAddress& p : trustedProxies)
        if (p.isEqual(peer, QHostAddress::TolerantConversion))
            return true;
    return false;
}

QHostAddress clientOf(const QHostAddress& peer, const RequestHead& head, const QList<QHostAddress>& trustedProxies)
{
    if (!isTrustedProxy(peer, trustedProxies))
        return peer;
    const QByteArray forwarded = head.field("x-forwarded-for");
    const QHostAddress client(QString::fromLatin1(forwarded.mid(forwarded.lastIndexOf(',') + 1).trimmed()));
    return client.isNull() ? peer : client;
}

}  // namespace zep::site
