#include "site/headwait.h"

#include "site/answers.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <cerrno>

namespace zep::site {

HeadWait::HeadWait(qintptr descriptor, QHostAddress peer, QByteArray key, const GuardLimits& limits, QObject* parent)
    : QObject(parent),
      fd_(int(descriptor)),
      peer_(std::move(peer)),
      key_(std::move(key)),
      limits_(limits),
      read_(new QSocketNotifier(descriptor, QSocketNotifier::Read, this))
{
    connect(read_, &QSocketNotifier::activated, this, &HeadWait::readable);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &HeadWait::deadlinePassed);
    since_.start();
    last_.start();
    arm();
}

HeadWait::~HeadWait()
{
    close();
}

void HeadWait::close()
{
    if (fd_ >= 0) {
        read_->setEnabled(false);
        ::close(fd_);
        fd_ = -1;
    }
}

void HeadWait::cutOff()
{
    done_ = true;
    close();
    deleteLater();
}

void HeadWait::finish(int status)
{
    // Its place is given up at once; once answered it may still linger.
    if (!done_) {
        done_ = true;
        const bool linger = ended ? ended(this, status) : false;
        if (answered_ && linger) {
            timer_.start(limits_.lingerMs);
            return;
        }
    }
    close();
    deleteLater();
}

void HeadWait::readable()
{
    if (fd_ < 0)
        return;
    if (answered_) {
        // The rest of what the client sends after its refusal is read and dropped until it closes.
        char drop[4096];
        const ssize_t n = ::recv(fd_, drop, sizeof drop, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            close();
            deleteLater();
        }
        return;
    }
    const qsizetype room = skipped_ + limits_.maxHeadBytes + 8;
    QByteArray seen(room, Qt::Uninitialized);
    const ssize_t n = ::recv(fd_, seen.data(), size_t(room), MSG_PEEK | MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        return finish(fed_ > 0 ? 499 : 0);
    if (n < 0)
        return;
    if (n <= seen_) {
        // Woken with nothing new: the client has shut its side (the bytes it sent are still to be read, so the
        // end does not show as one), or the wake-up was spurious.
        pollfd p{fd_, POLLRDHUP, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)))
            return finish(fed_ > 0 || skipped_ > 0 ? 499 : 0);
        return;
    }
    seen_ = n;
    last_.start();
    // The head's time runs from its first byte, empty lines before it included.
    if (fed_ == 0 && skipped_ == 0)
        head_.start();
    if (fed_ == 0) {
        // Empty lines before a request line are skipped, as HTTP allows (some clients end a body with one).
        while (skipped_ < n && (seen[skipped_] == '\r' || seen[skipped_] == '\n'))
            ++skipped_;
        if (skipped_ > limits_.maxHeadBytes)
            return refuse(400);
    }
    if (skipped_ + fed_ < n) {
        fed_ += scanner_.feed(seen.constData() + skipped_ + fed_, n - skipped_ - fed_);
    }
    if (scanner_.refusal())
        return refuse(scanner_.refusal());
    if (scanner_.ended()) {
        // The socket that takes over reads from the first byte on, at its own pace.
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVLOWAT, &one, sizeof one);
        read_->setEnabled(false);
        timer_.stop();
        const int fd = fd_;
        fd_ = -1;
        done_ = true;
        if (whole)
            whole(this, fd);
        else
            ::close(fd);
        deleteLater();
        return;
    }
    if (fed_ > limits_.maxHeadBytes)
        return refuse(431);
    // Woken again only when more bytes are there than were seen.
    const int more = int(n + 1);
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVLOWAT, &more, sizeof more);
    arm();
}

void HeadWait::arm()
{
    qint64 ms = limits_.idleTimeoutMs - last_.elapsed();
    if (fed_ > 0 || skipped_ > 0)
        ms = std::min(ms, limits_.headTimeoutMs - head_.elapsed());
    timer_.start(int(std::clamp<qint64>(ms, 0, 24 * 3600 * 1000)));
}

void HeadWait::deadlinePassed()
{
    if (answered_ || done_) {
        close();
        deleteLater();
        return;
    }
    qint64 ms = limits_.idleTimeoutMs - last_.elapsed();
    if (fed_ > 0 || skipped_ > 0)
        ms = std::min(ms, limits_.headTimeoutMs - head_.elapsed());
    if (ms > 0)
        return arm();
    // Nothing at all is no request: closed without a word. A head begun and not ended is answered.
    if (fed_ == 0 && skipped_ == 0)
        return finish(0);
    refuse(408);
}

void HeadWait::refuse(int status)
{
    const QByteArray body = errorHtml(status);
    const QByteArray bytes =
        answerHead(status, QByteArrayLiteral("text/html; charset=utf-8"), body.size(), true) + body;
    // A small answer: the socket's buffer takes it whole; what it does not take is lost with the connection.
    (void)::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(fd_, SHUT_WR);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVLOWAT, &one, sizeof one);
    answered_ = true;
    timer_.stop();
    finish(status);
}

}  // namespace zep::site
