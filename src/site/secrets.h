#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace zep::db {
class Connection;
}

namespace zep::site {

// The table of the office registry that keeps, for each club, the digest of
// the secret its program sends to the site. The secret itself is kept nowhere
// at the office: it is shown once when it is made.
inline const QString kSecretsTable = QStringLiteral("C_SITE_ANAHTAR");

// The office's own key for the digests of club secrets: 32 random bytes in the file "club-secret.key" of the
// site's data folder, readable by its owner only, made by the first that needs it (the site at its first start,
// or zepadmin club-secret). It is never in the registry, so a copy of the registry alone allows no guess of a
// secret offline.
QString digestKeyFile(const QString& dataFolder);
// Reads the key, making it when there is none. Throws db::DbError (a Turkish text) when it cannot be read or
// made, or others than its owner may read it.
QByteArray officeDigestKey(const QString& dataFolder);

// Makes a new secret for the club (a new one replaces the old, which stops
// working at once) and returns its text: 64 hexadecimal digits of 32 random
// bytes. Throws db::DbError when the club is unknown or the file cannot be written.
QString issueClubSecret(db::Connection& office, qint64 clubKey, const QByteArray& digestKey);
// The same with the key of the data folder.
QString issueClubSecret(db::Connection& office, qint64 clubKey, const QString& dataFolder);

// Whether the text is the club's current secret. A secret is 256 random bits,
// so a keyed digest of it is as good as a slow one; the digests are compared
// in constant time. A club without a secret has none that matches.
bool clubSecretMatches(db::Connection& office, qint64 clubKey, const QByteArray& presented,
                       const QByteArray& digestKey);
// Whether the text matches a digest as the registry keeps it. A digest made before the office had a key of its
// own (with the key every site shared) still matches until the club's secret is issued again.
bool secretMatchesDigest(const QByteArray& kept, const QByteArray& presented, const QByteArray& digestKey);
// Every club's kept digest (none when the table is not there yet).
QHash<qint64, QByteArray> keptSecretDigests(db::Connection& office);
// Whether a kept digest is of the former form (made with the shared key).
bool isFormerDigest(const QByteArray& kept);

// The secret of an "Authorization: Bearer <secret>" header; empty when the
// header is another or the text is no secret's form.
QByteArray bearerSecret(const QByteArray& authorization);
// Whether the text has the form of a secret (64 lower-case hexadecimal digits).
bool isSecretText(const QByteArray& s);

}  // namespace zep::site
