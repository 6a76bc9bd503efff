#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <utility>

namespace zep::site {

// A request head as the guard read it.
struct RequestHead {
    QByteArray method;
    QByteArray target;
    QByteArray version;
    QList<std::pair<QByteArray, QByteArray>> fields;  // names in lower case
    qint64 length = 0;
    bool close = false;  // Connection: close, or HTTP/1.0
    QByteArray field(const QByteArray& lowerName) const;
    // The path of the target without its query, as the access log shows it.
    QByteArray route() const;
    bool isHead() const { return method == "HEAD"; }
};

// A head read: the head (as far as it could be read, so that a refusal is logged with its method and route),
// or the status it is refused with (0: none).
struct HeadRead {
    RequestHead head;
    int refuse = 0;
};

// Reads the request line and header fields of a head (its bytes up to the empty line, without the last CRLF
// pair). It is the site's only reading of a head; anything another reader (a proxy in front, a cache) could
// read otherwise than this one does is refused:
//  - 400: a request line that is not exactly "METHOD SP /target SP HTTP/1.0|1" (one blank each, an origin-form
//    target of visible ASCII), a line not ended by CRLF (a bare CR or LF), a folded line, a field name that is
//    no token or has a blank before its colon, a control byte in a value, a Content-Length that is no plain
//    number, an Upgrade, a Content-Length, Authorization, Content-Type or Host given twice (even alike);
//  - 501: a method the site does not know;
//  - 411: a Transfer-Encoding (the program always declares its length), a POST or PUT without a length.
HeadRead readRequestHead(const QByteArray& bytes);

// Reads a head as its bytes come in, each byte once however they trickle: every line is checked as it ends
// (as readRequestHead reads it; the rules that need the whole head wait for its end), and every byte as it
// comes (a CR only before an LF, an LF only after a CR, no other control byte but a tab). So a reader in
// front, which may read a line end or a request end in a lone LF, never sees a request end where the site sees
// none: such a byte is refused as it comes.
class HeadScanner {
public:
    // Takes the next bytes; returns how many of them belong to the head (all of them until it has ended).
    qsizetype feed(const char* data, qsizetype n);
    // 0 while the bytes so far can begin a head readRequestHead takes; else the status to refuse with.
    int refusal() const { return refusal_; }
    bool ended() const { return ended_; }
    // The head so far; once it has ended, without its empty line (as readRequestHead takes it).
    QByteArray head() const;
    qsizetype size() const { return bytes_.size(); }
    bool isEmpty() const { return bytes_.isEmpty(); }
    void clear();

private:
    QByteArray bytes_;
    qsizetype lineStart_ = 0;
    int refusal_ = 0;
    bool ended_ = false;
};

// Whether the bytes of a head still coming in can begin a head the reader takes (0), else the status to
// refuse them with: what HeadScanner says of them.
int headPrefixRefusal(const QByteArray& partial);

// The key the per-address limits count an address by: an IPv4 address (an IPv4 address mapped into IPv6 as
// itself), or the /64 network of an IPv6 address, which one subscriber holds whole.
QByteArray addressKey(const QHostAddress& address);

// The client a request comes from: the peer, or, when the peer is a trusted proxy, the last address of the
// request's X-Forwarded-For (the one the proxy itself added).
QHostAddress clientOf(const QHostAddress& peer, const RequestHead& head, const QList<QHostAddress>& trustedProxies);
bool isTrustedProxy(const QHostAddress& peer, const QList<QHostAddress>& trustedProxies);

}  // namespace zep::site
