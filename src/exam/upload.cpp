#include "exam/upload.h"

#include "exam/texts.h"
#include "web/pageview.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <limits>

namespace zep::exam {

namespace {

const QByteArray kCrlf = QByteArrayLiteral("\r\n");

}  // namespace

QByteArray contentTypeFor(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toUpper();
    if (suffix == QLatin1String("JPG") || suffix == QLatin1String("JPEG"))
        return QByteArrayLiteral("Content-Type: image/pjpeg");
    if (suffix == QLatin1String("PNG"))
        return QByteArrayLiteral("Content-Type: image/x-png");
    if (suffix == QLatin1String("PDF"))
        return QByteArrayLiteral("Content-Type: application/pdf");
    // Only the last suffix counts, so "a.zip", or a name without a suffix, ends up here as
    // text/html.
    return QByteArrayLiteral("Content-Type: text/html");
}

QByteArray multipartBody(const QStringList& names, const QStringList& values, const QList<UploadFile>& files)
{
    QByteArray body;
    // Stops at the shorter list, so surplus names or values are dropped; Upload::start() refuses
    // unequal lists before they get here.
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i) {
        body += "--" + kBoundary + kCrlf;
        body += "Content-Disposition: form-data; name=\"" + names[i].toUtf8() + '"' + kCrlf;
        body += kCrlf;
        body += values[i].toUtf8() + kCrlf;
    }
    for (const UploadFile& f : files) {
        body += "--" + kBoundary + kCrlf;
        body += "Content-Disposition: form-data; name=\"" + f.fieldName.toUtf8() + "\"; filename=\"" + f.path.toUtf8() +
                '"' + kCrlf;
        // A file field without a file still gets its part header, then the next delimiter follows
        // the blank line directly and f.content is ignored.
        if (f.path.isEmpty()) {
            body += "Content-Transfer-Encoding: binary" + kCrlf + kCrlf;
            continue;
        }
        body += contentTypeFor(f.path) + kCrlf + kCrlf;
        body += f.content;
        body += kCrlf;
    }
    body += "--" + kBoundary + "--" + kCrlf;
    // Appended as a char, so the zero byte counts in body.size(); a "\0" string literal would
    // append nothing.
    body += '\0';
    return body;
}

QByteArray multipartHeaders()
{
    // The boundary is given bare here; the delimiters in the body put two more dashes before it.
    return "Content-Type: multipart/form-data; boundary=" + kBoundary + kCrlf;
}

UploadRequest uploadRequest(const QString& address, const QStringList& names, const QStringList& values,
                            const QList<UploadFile>& files)
{
    return {address, multipartBody(names, values, files), multipartHeaders()};
}

Upload::Upload(web::PageView& view, QObject* parent)
    : QObject(parent), view_(view), pause_(new QTimer(this)), bound_(new QTimer(this))
{
    pause_->setSingleShot(true);
    bound_->setSingleShot(true);
    // The bound is a promise to the user, not a hint: it does not end early.
    bound_->setTimerType(Qt::PreciseTimer);
    connect(pause_, &QTimer::timeout, this, &Upload::pauseOver);
    connect(bound_, &QTimer::timeout, this, &Upload::boundPassed);
    connect(&view_, &web::PageView::navigationComplete, this, &Upload::navigated);
}

Upload::~Upload() = default;

bool Upload::start(const QString& address, const QStringList& names, const QStringList& values,
                   const QStringList& fileNames, const QStringList& fileValues)
{
    pause_->stop();
    bound_->stop();
    failure_ = Failure::None;
    error_.clear();
    // A mismatch emits ended() from inside start(), before the caller sees false.
    if (names.size() != values.size()) {
        finish(State::Failed, Failure::Caller, text::kNamesValues);
        return false;
    }
    if (fileNames.size() != fileValues.size()) {
        finish(State::Failed, Failure::Caller, text::kFileNamesValues);
        return false;
    }
    address_ = address;
    names_ = names;
    values_ = values;
    fileNames_ = fileNames;
    fileValues_ = fileValues;
    // The empty page's completion comes through the event loop; the wait
    // display starts only after it, so that it cannot end the display.
    state_ = State::Blanking;
    view_.navigate(QStringLiteral("about:blank"), web::kUploadFlags);
    bound_->start(options_.timeoutMs);
    return true;
}

bool Upload::cancel()
{
    if (state_ == State::Posting)
        return false;
    // When idle or already ended there is nothing to stop: the result is still true, but ended()
    // is not emitted.
    if (state_ == State::Blanking || state_ == State::Pausing)
        finish(State::Cancelled);
    return true;
}

void Upload::navigated(bool ok)
{
    if (state_ == State::Blanking) {
        bound_->stop();
        state_ = State::Pausing;
        emit started();
        if (state_ == State::Pausing)  // not cancelled by whoever heard it
            pause_->start(qMax(0, options_.pauseMs));
    } else if (state_ == State::Posting) {
        if (ok)
            finish(State::Answered);
        else
            finish(State::Failed, postFailure(), view_.errorText().isEmpty() ? text::kNoAnswer : view_.errorText());
    }
}

void Upload::pauseOver()
{
    if (state_ != State::Pausing)
        return;
    // Every file is read whole before anything goes out: a file that cannot be
    // read fails here, and nothing half is posted.
    QList<UploadFile> parts;
    for (qsizetype i = 0; i < fileNames_.size(); ++i) {
        UploadFile part{fileNames_[i], fileValues_[i], {}};
        if (!part.path.isEmpty()) {
            QFile f(options_.hostOf ? options_.hostOf(part.path) : part.path);
            bool read = f.open(QIODevice::ReadOnly);
            if (read) {
                part.content = f.readAll();
                read = f.error() == QFileDevice::NoError;
            }
            if (!read) {
                finish(State::Failed, Failure::Unreadable,
                       text::kUnreadableArchive + part.path + QStringLiteral(" (") + f.errorString() + u')');
                return;
            }
        }
        parts.append(part);
    }
    const UploadRequest request = uploadRequest(address_, names_, values_, parts);
    state_ = State::Posting;
    const qint64 sending = options_.minBytesPerSecond > 0 ? request.body.size() * 1000 / options_.minBytesPerSecond : 0;
    const int bound = int(qMin<qint64>(qint64(options_.timeoutMs) + sending, std::numeric_limits<int>::max() - 2000));
    // A site that stores the package before it answers may be silent for a
    // long time: the post's bound is this one, not the view's stall for a
    // page. The view's bounds are set past it for this navigation alone, so
    // that the bound below always ends the wait and says what it means.
    const web::PageView::Limits pageLimits = view_.limits();
    web::PageView::Limits postLimits = pageLimits;
    postLimits.stallMs = bound + 1000;
    postLimits.totalMs = bound + 1000;
    view_.setLimits(postLimits);
    view_.navigate(request.address, web::kUploadFlags, request.body, request.headers);
    view_.setLimits(pageLimits);
    bound_->start(bound);
}

int Upload::remainingMs() const
{
    return state_ == State::Posting ? qMax(0, bound_->remainingTime()) : 0;
}

Upload::Failure Upload::postFailure() const
{
    return view_.postDataSent() ? Failure::Unanswered : Failure::NotReached;
}

void Upload::boundPassed()
{
    if (state_ == State::Blanking) {
        finish(State::Failed, Failure::NotReached, text::kNoAnswer);
    } else if (state_ == State::Posting) {
        // Whatever part of an answer came is not the federation's answer: the
        // view drops it. Whether the site may have the package is known
        // before the view is emptied.
        const Failure failure = postFailure();
        state_ = State::Failed;
        view_.navigate(QStringLiteral("about:blank"), web::kUploadFlags);
        finish(State::Failed, failure, text::kNoAnswer);
    }
}

void Upload::finish(State state, Failure failure, const QString& error)
{
    // State, failure and error are all set before the signal, so a slot on ended() reads the final
    // values.
    pause_->stop();
    bound_->stop();
    state_ = state;
    failure_ = failure;
    error_ = error;
    emit ended();
}

UploadResult UploadFilesHttpPost(web::PageView& view, const QString& address, const QStringList& names,
                                 const QStringList& values, const QStringList& fileNames, const QStringList& fileValues,
                                 const UploadOptions& options)
{
    Upload upload(view);
    upload.setOptions(options);
    QEventLoop loop;
    QObject::connect(&upload, &Upload::started, &loop, [&options] {
        if (options.started)
            options.started();
    });
    QObject::connect(&upload, &Upload::ended, &loop, &QEventLoop::quit);
    if (!upload.start(address, names, values, fileNames, fileValues))
        return {false, upload.error(), upload.failure()};
    if (upload.running())
        loop.exec();
    return {upload.state() == Upload::State::Answered, upload.error(), upload.failure()};
}

}  // namespace zep::exam
