// The answers going out through the guard, in the order of their requests: pages from memory, files (the
// release in parts when asked) by the kernel straight from the file.
#include "site/guard.h"

#include "site/pages.h"

#include <sys/sendfile.h>
#include <QFile>
#include <QSocketNotifier>
#include <QSslSocket>
#include <QTcpSocket>
#include <cerrno>

namespace zep::site {

namespace {

constexpr qint64 kSendBlock = 64 * 1024;

}  // namespace

void ConnectionGuard::writeReady()
{
    while (!pending_.empty() && pending_.front().answer && !sending_ && !closing_ && !refused_) {
        Pending& p = pending_.front();
        Answer& a = *p.answer;
        const bool close = p.head.close || p.id == taken_;
        const bool headOnly = p.head.isHead();
        if (!a.file.isEmpty()) {
            auto file = std::make_unique<QFile>(a.file);
            if (file->open(QIODevice::ReadOnly)) {
                const qint64 size = file->size();
                qint64 first = 0, count = size;
                int status = a.status;
                QByteArray extra = a.ranges ? QByteArrayLiteral("Accept-Ranges: bytes\r\n") : QByteArray();
                // A download that broke off resumes where it stopped; a range the client names together with
                // a condition is ignored, as the file's validators are not given.
                if (a.ranges && p.head.field("if-range").isEmpty()) {
                    if (const auto r = requestedRange(p.head.field("range"), size)) {
                        if (r->unsatisfiable) {
                            const QByteArray body = errorHtml(416);
                            const QByteArray bytes =
                                answerHead(416, QByteArrayLiteral("text/html; charset=utf-8"), body.size(), close,
                                           extra + "Content-Range: bytes */" + QByteArray::number(size) + "\r\n") +
                                (headOnly ? QByteArray() : body);
                            socket_->write(bytes);
                            answerDone(p, bytes.size(), 416);
                            continue;
                        }
                        status = 206;
                        first = r->first;
                        count = r->last - r->first + 1;
                        extra += "Content-Range: bytes " + QByteArray::number(r->first) + '-' +
                                 QByteArray::number(r->last) + '/' + QByteArray::number(size) + "\r\n";
                    }
                }
                const QByteArray head =
                    answerHead(status, QByteArrayLiteral("application/octet-stream"), count, close, extra);
                socket_->write(head);
                sentOfAnswer_ = head.size();
                a.status = status;
                if (headOnly || count == 0) {
                    answerDone(p, sentOfAnswer_, status);
                    continue;
                }
                file->seek(first);
                sendOffset_ = first;
                sendLeft_ = count;
                sending_ = std::move(file);
                sendClock_.start();
                sendFileChunk();
                return;
            }
            a.status = 404;
            a.contentType = QByteArrayLiteral("text/html; charset=utf-8");
            a.body = notFoundPage().html();
            a.file.clear();
        }
        // A HEAD is answered with the head a GET would have, without the body.
        const QByteArray bytes = answerHead(a.status, a.contentType, a.body.size(), close, a.extraHeaders) +
                                 (headOnly ? QByteArray() : a.body);
        socket_->write(bytes);
        answerDone(p, bytes.size(), a.status);
    }
}

void ConnectionGuard::sendFileChunk()
{
    if (!sending_)
        return;
    if (!qobject_cast<QSslSocket*>(socket_)) {
        // The kernel copies the file to the connection: none of it passes through this process's memory. The
        // head the socket holds goes first.
        if (socket_->bytesToWrite() > 0)
            return;
        const int out = int(socket_->socketDescriptor());
        while (sendLeft_ > 0) {
            off_t offset = off_t(sendOffset_);
            const ssize_t n =
                ::sendfile(out, sending_->handle(), &offset, size_t(std::min<qint64>(sendLeft_, 1 << 20)));
            if (n > 0) {
                sendOffset_ = offset;
                sendLeft_ -= n;
                sentOfAnswer_ += n;
                sendClock_.start();
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!writable_) {
                    writable_ = new QSocketNotifier(qintptr(out), QSocketNotifier::Write, this);
                    connect(writable_, &QSocketNotifier::activated, this, [this] {
                        writable_->setEnabled(false);
                        sendFileChunk();
                    });
                }
                writable_->setEnabled(true);
                arm();
                return;
            }
            // The client went, or the file is shorter than it was: the answer is cut where it stands.
            sending_.reset();
            logRequest(&pending_.front().head, 499, sentOfAnswer_, pending_.front().started.elapsed());
            pending_.clear();
            refused_ = true;
            release(false);
            socket_->abort();
            return;
        }
        delete writable_;
        writable_ = nullptr;
    } else {
        while (socket_->bytesToWrite() < 4 * kSendBlock && sendLeft_ > 0) {
            const QByteArray block = sending_->read(std::min(kSendBlock, sendLeft_));
            if (block.isEmpty())
                break;
            socket_->write(block);
            sentOfAnswer_ += block.size();
            sendLeft_ -= block.size();
        }
        if (sendLeft_ > 0 && !sending_->atEnd())
            return;
    }
    sending_.reset();
    answerDone(pending_.front(), sentOfAnswer_, pending_.front().answer->status);
    writeReady();
    arm();
}

}  // namespace zep::site
