#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QTimer;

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

// Everything the upload puts on the wire: the address, the body and the extra
// header lines (each ended by CRLF), as the page view takes them.
struct UploadRequest {
    QString address;
    QByteArray body;
    QByteArray headers;
};

// The one place the upload's request is made.
UploadRequest uploadRequest(const QString& address, const QStringList& names, const QStringList& values,
                            const QList<UploadFile>& files);

struct UploadOptions {
    int pauseMs = 6000;
    // The bound of each wait. The post's wait also gets the time its body
    // takes at the lowest rate a line is expected to carry, so a large
    // package on a slow line is not cut off; within it the post waits for
    // its answer however long the site is silent (the page view's own
    // bounds give way to it for the post).
    int timeoutMs = 60000;
    qint64 minBytesPerSecond = 32 * 1024;
    std::function<void()> started;  // after the empty page has loaded (UploadFilesHttpPost only)
    // The host path of a file part's logical path.
    std::function<QString(const QString& path)> hostOf;
};

// UploadFilesHttpPost as a sequence that runs through the event loop: empty
// the view, then the wait display (started) and the pause, then read each file
// (a file that cannot be read fails before anything is posted) and post the
// body, then the answer. Until the post has gone out the upload can be
// cancelled and nothing leaves the machine; once it is out it runs to its
// answer or to the bound.
class Upload : public QObject {
    Q_OBJECT
public:
    enum class State {
        Idle,
        Blanking,   // the view is being emptied
        Pausing,    // the pause before the post; the wait display is on
        Posting,    // the post is out; waiting for the answer
        Answered,   // a page came back and is in the view
        Failed,     // see failure()
        Cancelled,  // stopped before anything was posted
    };
    enum class Failure {
        None,
        Caller,      // the name and value lists differ in length
        Unreadable,  // a file could not be read; nothing was posted
        NotReached,  // the post did not go out whole: no site can have taken the package
        Unanswered,  // the post went out whole, but no whole answer came (within the bound or at all)
    };

    Upload(web::PageView& view, QObject* parent = nullptr);
    ~Upload() override;

    void setOptions(const UploadOptions& options) { options_ = options; }

    // Starts the sequence; false (and Failed, Caller) when the lists do not pair up.
    bool start(const QString& address, const QStringList& names, const QStringList& values,
               const QStringList& fileNames, const QStringList& fileValues);
    // Stops an upload that has not posted yet; false once the post is out.
    bool cancel();

    State state() const { return state_; }
    // Between start and the end: blanking, pausing or posting.
    bool running() const { return state_ == State::Blanking || state_ == State::Pausing || state_ == State::Posting; }
    // Whether the wait display belongs on the screen.
    bool waiting() const { return state_ == State::Pausing || state_ == State::Posting; }
    Failure failure() const { return failure_; }
    const QString& error() const { return error_; }
    // While the post waits for its answer: how long it may still wait, in milliseconds.
    int remainingMs() const;

signals:
    // The wait display goes on (the pause begins).
    void started();
    // The upload ended: answered, failed or cancelled.
    void ended();

private:
    void navigated(bool ok);
    void pauseOver();
    void boundPassed();
    // How a post that got no answer failed.
    Failure postFailure() const;
    void finish(State state, Failure failure = Failure::None, const QString& error = {});

    web::PageView& view_;
    UploadOptions options_;
    QTimer* pause_;
    QTimer* bound_;
    State state_ = State::Idle;
    Failure failure_ = Failure::None;
    QString error_;
    QString address_;
    QStringList names_;
    QStringList values_;
    QStringList fileNames_;
    QStringList fileValues_;
};

struct UploadResult {
    bool ok = false;
    QString error;  // the length check's, the file system's or the network's text
    Upload::Failure failure = Upload::Failure::None;
};

// The upload as one call: runs an Upload to its end while the event loop runs.
UploadResult UploadFilesHttpPost(web::PageView& view, const QString& address, const QStringList& names,
                                 const QStringList& values, const QStringList& fileNames, const QStringList& fileValues,
                                 const UploadOptions& options);

}  // namespace zep::exam
