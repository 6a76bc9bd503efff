#include "site/secrets.h"

#include "data/db.h"
#include "data/schema.h"

#include <sodium.h>

namespace zep::site {

namespace {

constexpr int kSecretBytes = 32;

QByteArray digestOf(const QByteArray& secret)
{
    unsigned char out[crypto_generichash_BYTES];
    static const QByteArray context = QByteArrayLiteral("zep-site-club-secret");
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(secret.constData()),
                       size_t(secret.size()), reinterpret_cast<const unsigned char*>(context.constData()),
                       size_t(context.size()));
    return QByteArray(reinterpret_cast<const char*>(out), sizeof out).toHex();
}

bool isSecretText(const QByteArray& s)
{
    if (s.size() != 2 * kSecretBytes)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

void ensureTable(db::Connection& office)
{
    db::schema::ensureSiteSecrets(office);
}

}  // namespace

QString issueClubSecret(db::Connection& office, qint64 clubKey)
{
    if (sodium_init() < 0)
        throw db::DbError(QStringLiteral("Rastgele sayı kaynağı açılamadı."));
    if (clubKey <= 1 ||
        !office.first(QStringLiteral("select Durum_Key from C_UYELIKSURESI where Durum_Key = ?"), {clubKey}))
        throw db::DbError(QStringLiteral("Kulüp bulunamadı: ") + QString::number(clubKey));
    unsigned char raw[kSecretBytes];
    randombytes_buf(raw, sizeof raw);
    const QByteArray secret = QByteArray(reinterpret_cast<const char*>(raw), sizeof raw).toHex();
    sodium_memzero(raw, sizeof raw);
    db::Transaction tx(office);
    ensureTable(office);
    office.exec(QStringLiteral("INSERT INTO ") + kSecretsTable +
                    QStringLiteral(
                        " (Durum_Key, Ozet) VALUES (?, ?) ON CONFLICT (Durum_Key) DO UPDATE SET Ozet = excluded.Ozet"),
                {clubKey, QString::fromLatin1(digestOf(secret))});
    tx.commit();
    return QString::fromLatin1(secret);
}

bool clubSecretMatches(db::Connection& office, qint64 clubKey, const QByteArray& presented)
{
    if (!isSecretText(presented) || !office.hasTable(kSecretsTable))
        return false;
    const auto row = office.first(
        QStringLiteral("select Ozet from ") + kSecretsTable + QStringLiteral(" where Durum_Key = ?"), {clubKey});
    if (!row)
        return false;
    const QByteArray kept = db::text(*row, QStringLiteral("Ozet")).toLatin1();
    const QByteArray given = digestOf(presented);
    return kept.size() == given.size() && sodium_memcmp(kept.constData(), given.constData(), size_t(kept.size())) == 0;
}

QByteArray bearerSecret(const QByteArray& authorization)
{
    const QByteArray value = authorization.trimmed();
    if (value.size() < 7 || value.left(7).toLower() != "bearer ")
        return {};
    const QByteArray secret = value.mid(7).trimmed();
    return isSecretText(secret) ? secret : QByteArray();
}

}  // namespace zep::site
