#pragma once

#include <QList>
#include <QString>
#include <optional>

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

// Reads the federation office's registry (a club database holding the
// persons of every club). Each call opens the file read-only for that call
// alone, so the office program may write it, or replace it from a backup,
// while the site runs.
class OfficeRegistry {
public:
    explicit OfficeRegistry(QString hostPath) : path_(std::move(hostPath)) {}
    const QString& path() const { return path_; }

    // Throws db::DbError when the file cannot be read.
    QList<Club> clubs() const;
    std::optional<Club> clubByKey(qint64 key) const;
    // The club with exactly this name and region; none when there is no such
    // club or more than one.
    std::optional<Club> clubByNameAndRegion(const QString& name, const QString& region) const;
    // The club whose records page has this name.
    std::optional<Club> clubByWebName(const QString& webName) const;

private:
    QString path_;
};

// A federation club key as the pages carry it ("0200"): four digits, or
// nothing when the text is not one.
std::optional<qint64> parseFederationKey(const QString& text);

}  // namespace zep::site
