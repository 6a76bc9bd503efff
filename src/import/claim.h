#pragma once

#include <QString>

namespace zep::db {
class Connection;
}

namespace zep::import {

// One process's hold on a thing that two desks must not import at once (a
// package, the folder its result copy is written in). The hold is a lock the
// system takes on a small file in a folder the desks share (beside the
// registry); the system drops it when the process ends, however it ends, so a
// killed run never leaves a package held. The file names the holder, for the
// message another desk is shown.
class Claim {
public:
    Claim() = default;
    ~Claim();
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    Claim(Claim&& other) noexcept;
    Claim& operator=(Claim&& other) noexcept;

    // Takes the hold on `what` (any text naming the thing) in the folder; the
    // holder text is written into the hold's file. When another process holds
    // it, nothing is taken and `heldBy` gets that process's holder text (or
    // "" when it cannot be read); on any other failure `error` says why.
    static Claim take(const QString& folderHost, const QString& what, const QString& holder, QString* heldBy,
                      QString* error);
    // The same for desks that share a registry on a server (they share no
    // folder): the hold is a lock of the server's, held by the connection's
    // session until it is given up or the session ends, however it ends. The
    // server keeps no holder text: heldBy stays empty.
    static Claim takeOnServer(db::Connection& server, const QString& what, QString* heldBy, QString* error);

    bool held() const { return fd_ >= 0 || server_; }
    // Gives the hold up (also on destruction).
    void release();

private:
    int fd_ = -1;
    QString path_;
    db::Connection* server_ = nullptr;
    qint32 keys_[2] = {0, 0};
};

// The text a hold names its holder by: the user, the computer, the process
// and the time it was taken.
QString holderText(const QString& userName, const QString& when);

}  // namespace zep::import
