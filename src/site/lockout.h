#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QMutex>

namespace zep::site {

// Wrong secrets, counted per club and client together: past the limit within the window, that client's wrong
// secrets for that club are answered 429 until the window has passed. So the guessing is locked, not the club:
// another office behind the same address, and the club itself with its right secret (checked before this is
// asked), are served as before; a request without any secret is no guess and is not counted. The table is
// bounded: when it is full of live entries, a client it has no room for is taken as locked (its wrong secrets
// get 429; a right one never asks), so flooding it from many addresses unlocks nobody.
class SecretFailures {
public:
    SecretFailures(int maxFailures, qint64 windowMs, int maxEntries = 100000);

    // Whether a wrong secret for this club (any text that names it: a key, a page name) from this client is
    // answered 429 now.
    bool locked(const QByteArray& club, const QHostAddress& client);
    // Counts a wrong secret; returns whether the client is locked for the club from now on.
    bool failed(const QByteArray& club, const QHostAddress& client);
    int entries() const;

private:
    struct Entry {
        int count = 0;
        qint64 since = 0;
    };
    QByteArray keyOf(const QByteArray& club, const QHostAddress& client) const;
    void dropExpired(qint64 now);

    int max_;
    qint64 window_;
    int maxEntries_;
    mutable QMutex lock_;
    QHash<QByteArray, Entry> entries_;
    QElapsedTimer clock_;
    qint64 lastSweep_ = -1;
};

}  // namespace zep::site
