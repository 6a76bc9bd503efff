#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace zep::site {

// One answer of the site.
struct Answer {
    int status = 200;
    QByteArray contentType = QByteArrayLiteral("text/html; charset=utf-8");
    QByteArray body;
    QString file;             // when set, this file is sent instead of the body
    bool ranges = false;      // the file may be asked for in part (Range), as a download that broke off resumes
    QByteArray extraHeaders;  // whole header lines, each ended by CRLF
};

// The head of an answer: status line, type, length, no caching, and Connection: close when the connection
// closes after it.
QByteArray answerHead(int status, const QByteArray& contentType, qint64 length, bool close,
                      const QByteArray& extra = {});

// The page of an error status, as the guard and the server answer it.
QByteArray errorHtml(int status);

// One range of bytes of a file of `size` bytes, as a Range header asks for it ("bytes=first-last",
// "bytes=first-", "bytes=-suffix"). None: the whole file is sent (no header, another unit, several
// ranges). unsatisfiable: the range lies past the end (answered 416).
struct ByteRange {
    qint64 first = 0;
    qint64 last = 0;  // inclusive
    bool unsatisfiable = false;
};
std::optional<ByteRange> requestedRange(const QByteArray& rangeHeader, qint64 size);

}  // namespace zep::site
