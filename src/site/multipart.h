#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace zep::site {

// One part of a multipart/form-data body.
struct FormPart {
    QByteArray name;      // the form field name
    QByteArray fileName;  // the filename parameter; empty for a plain field
    bool hasFileName = false;
    QByteArray contentType;
    // Where the part's content lies in the body (offset and length), so a large
    // upload is not copied while it is parsed.
    qsizetype offset = 0;
    qsizetype length = 0;
};

struct FormData {
    QList<FormPart> parts;
    QString error;  // empty when the body was well formed
    explicit operator bool() const { return error.isEmpty(); }
};

// The boundary of a "multipart/form-data; boundary=..." content type; empty
// when the type is another or the boundary is missing or not one RFC 2046
// allows (1 to 70 characters of its set).
QByteArray boundaryOf(const QByteArray& contentType);

// Parses a body strictly: it must open with the first delimiter, every part
// must have its header lines ended by an empty line and a Content-Disposition
// of form-data with a quoted name, parts are separated by CRLF and the
// delimiter, and the body ends with the close delimiter. After it only CRLF
// and the single zero byte the program puts there may follow. At most
// maxParts parts.
FormData parseFormData(const QByteArray& body, const QByteArray& boundary, int maxParts = 16);

}  // namespace zep::site
