#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace zep::web {
class PageView;
}

// The exam upload: one multipart/form-data POST through a page view.
namespace zep::exam {

inline const QByteArray kBoundary = QByteArrayLiteral("---------------------------123456789");
// The form field the federation's upload page reads the archive from.
inline const QString kUploadField = QStringLiteral("F200.zip");

// The content type of a file part, by the path's extension without regard to case.
QByteArray contentTypeFor(const QString& path);

// A file part: the path named in the part's header, and its bytes (ignored for an empty path).
struct UploadFile {
    QString fieldName;
    QString path;
    QByteArray content;
};

// The request body: every form field, then every file part, the closing
// delimiter, CRLF and one 0 byte. Field names and values must come in pairs.
QByteArray multipartBody(const QStringList& names, const QStringList& values, const QList<UploadFile>& files);

// "Content-Type: multipart/form-data; boundary=..." and CRLF.
QByteArray multipartHeaders();

struct UploadResult {
    bool ok = false;
    QString error;  // the length check's or the file system's text
};

// UploadFilesHttpPost: checks the list lengths, empties the view (waiting for
// it while events are handled), tells the caller to start the wait display,
// pauses, reads each file (any file that cannot be read fails before anything
// is posted) and posts the body, waiting again until the answer is at least
// interactive. Waits are bounded by timeoutMs; the pause handles events too.
struct UploadOptions {
    int pauseMs = 6000;
    int timeoutMs = 120000;
    std::function<void()> started;  // after the empty page has loaded
    // Reads a file's bytes; the host path of a file part's logical path.
    std::function<QString(const QString& path)> hostOf;
};

UploadResult UploadFilesHttpPost(web::PageView& view, const QString& address, const QStringList& names,
                                 const QStringList& values, const QStringList& fileNames, const QStringList& fileValues,
                                 const UploadOptions& options);

}  // namespace zep::exam
