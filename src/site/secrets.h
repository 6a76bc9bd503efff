#pragma once

#include <QByteArray>
#include <QString>

namespace zep::db {
class Connection;
}

namespace zep::site {

// The table of the office registry that keeps, for each club, the digest of
// the secret its program sends to the site. The secret itself is kept nowhere
// at the office: it is shown once when it is made.
inline const QString kSecretsTable = QStringLiteral("C_SITE_ANAHTAR");

// Makes a new secret for the club (a new one replaces the old, which stops
// working at once) and returns its text: 64 hexadecimal digits of 32 random
// bytes. Throws db::DbError when the club is unknown or the file cannot be written.
QString issueClubSecret(db::Connection& office, qint64 clubKey);

// Whether the text is the club's current secret. A secret is 256 random bits,
// so a plain digest of it is as good as a slow one; the digests are compared
// in constant time. A club without a secret has none that matches.
bool clubSecretMatches(db::Connection& office, qint64 clubKey, const QByteArray& presented);

// The secret of an "Authorization: Bearer <secret>" header; empty when the
// header is another or the text is no secret's form.
QByteArray bearerSecret(const QByteArray& authorization);

}  // namespace zep::site
