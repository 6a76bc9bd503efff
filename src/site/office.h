#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <memory>
#include <optional>

namespace zep::db {
class Connection;
}

namespace zep::site {

// One club of the office's registry: a row of C_UYELIKSURESI with Durum_Key
// above 1 (key 1 is the federation link row, which is no club).
struct Club {
    qint64 key = 0;      // Durum_Key: the club's number and its federation club key
    QString name;        // Durum
    QString region;      // E1
    QString accessCode;  // E2: woven into the name of the club's records page
    // The four characters the pages give as the federation club key; empty
    // when the key does not fit in four digits.
    QString federationKey() const;
    // "/db/" + this + ".asp" is the club's records page.
    QString webName() const;
};

// What the site answers from, read from the registry in one go: its clubs and the digests of their secrets.
struct OfficeSnapshot {
    // The registry's state it was read in (see OfficeRegistry::changeStamp); empty: not to be kept.
    QByteArray stamp;
    QList<Club> clubs;
    QHash<qint64, QByteArray> secretDigests;  // Durum_Key: the kept digest of the club's secret

    std::optional<Club> byKey(qint64 key) const;
    // The club with exactly this name and region; none when there is no such club or more than one.
    std::optional<Club> byNameAndRegion(const QString& name, const QString& region) const;
    // The club whose records page has this name; none when two clubs' names give it.
    std::optional<Club> byWebName(const QString& webName) const;
};

// Reads the federation office's registry (a club database holding the
// persons of every club), read-only, so the office program may write it, or
// replace it from a backup, while the site runs. Each thread keeps its own
// connection while the file stays the same one; what the pages need of the
// clubs is read once per change of the file.
class OfficeRegistry {
public:
    explicit OfficeRegistry(QString hostPath) : path_(std::move(hostPath)) {}
    const QString& path() const { return path_; }

    // This thread's connection to the registry, opened again when the file was replaced. Throws db::DbError
    // when the file cannot be read.
    db::Connection& connection() const;

    // The file's identity, size, time and SQLite's own change counter (every commit in the rollback journal
    // mode the registry runs in moves it on); empty when it cannot be told, or the file changed within the
    // clock's last tick (a change then could leave the time as it was).
    QByteArray changeStamp() const;

    // The clubs and digests as the registry holds them now; the same snapshot while the file has not changed.
    // Safe from several threads. Throws db::DbError when the file cannot be read.
    std::shared_ptr<const OfficeSnapshot> snapshot() const;

    // Throws db::DbError when the file cannot be read.
    QList<Club> clubs() const;
    std::optional<Club> clubByKey(qint64 key) const;
    std::optional<Club> clubByNameAndRegion(const QString& name, const QString& region) const;
    std::optional<Club> clubByWebName(const QString& webName) const;

    // How many times the clubs were read from the file (to tell whether a snapshot was kept).
    int snapshotReads() const;

private:
    QString path_;
    mutable QMutex lock_;
    mutable std::shared_ptr<const OfficeSnapshot> snapshot_;
    mutable int reads_ = 0;
};

// A federation club key as the pages carry it ("0200"): four digits, or
// nothing when the text is not one.
std::optional<qint64> parseFederationKey(const QString& text);

}  // namespace zep::site
