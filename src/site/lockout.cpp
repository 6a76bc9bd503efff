/*
 * Keeps one table of wrong secrets, keyed by client network and club; an entry holds a count and
 * the time its window began. locked() asks without counting and failed() counts one, both under
 * the same mutex. Expired entries go when their own key comes up again, or in a sweep once the
 * table is full.
 */
#include "site/lockout.h"

#include "site/head.h"

#include <QMutexLocker>

namespace zep::site {

SecretFailures::SecretFailures(int maxFailures, qint64 windowMs, int maxEntries)
    : max_(std::max(1, maxFailures)), window_(std::max<qint64>(1, windowMs)), maxEntries_(std::max(1, maxEntries))
{
    clock_.start();
}

QByteArray SecretFailures::keyOf(const QByteArray& club, const QHostAddress& client) const
{
    return addressKey(client) + '|' + club.left(200);
}

// Runs with lock_ held by the caller.
void SecretFailures::dropExpired(qint64 now)
{
    // At most once per second of the window's clock: a full table is not swept again on every request.
    if (lastSweep_ >= 0 && now - lastSweep_ < 1000)
        return;
    lastSweep_ = now;
    for (auto it = entries_.begin(); it != entries_.end();)
        it = now - it->since >= window_ ? entries_.erase(it) : std::next(it);
}

bool SecretFailures::locked(const QByteArray& club, const QHostAddress& client)
{
    QMutexLocker l(&lock_);
    const qint64 now = clock_.elapsed();
    const auto it = entries_.find(keyOf(club, client));
    if (it == entries_.end()) {
        if (entries_.size() < maxEntries_)
            return false;
        dropExpired(now);
        return entries_.size() >= maxEntries_;
    }
    if (now - it->since >= window_) {
        entries_.erase(it);
        return false;
    }
    return it->count >= max_;
}

bool SecretFailures::failed(const QByteArray& club, const QHostAddress& client)
{
    QMutexLocker l(&lock_);
    const qint64 now = clock_.elapsed();
    const QByteArray key = keyOf(club, client);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        if (entries_.size() >= maxEntries_)
            dropExpired(now);
        if (entries_.size() >= maxEntries_)
            return true;
        // Starts at 0, since the shared increment below adds this failure.
        it = entries_.insert(key, {0, now});
    } else if (now - it->since >= window_) {
        *it = {0, now};
    }
    // The window runs from the first failure and later ones do not extend it. With max_ 3, the
    // calls return false, false, true.
    return ++it->count >= max_;
}

int SecretFailures::entries() const
{
    QMutexLocker l(&lock_);
    return int(entries_.size());
}

}  // namespace zep::site
