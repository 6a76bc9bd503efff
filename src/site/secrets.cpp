/*
 * Makes the secrets clubs identify themselves with, keeps a keyed digest of each in the office
 * registry, and checks presented ones against it. The digest key lives in a file of the data
 * folder: officeDigestKey reads or creates it, and its bytes are then handed to both issuing and
 * checking, which must use the same key. A kept digest carries a mark telling which key made it,
 * so both forms can stand in one table. Both the header parser and the check accept text only in
 * the exact form that issuing produces.
 */
#include "site/secrets.h"

#include "data/db.h"
#include "data/schema.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>

namespace zep::site {

namespace {

constexpr int kSecretBytes = 32;
constexpr int kKeyBytes = 32;
// Digests made with the office's own key carry this mark; those without it were made with the shared one.
const QByteArray kKeyedMark = QByteArrayLiteral("k1:");

QByteArray digestOf(const QByteArray& secret, const QByteArray& key)
{
    // The 32 digest bytes become 64 hexadecimal digits, the form in which digests are kept and
    // compared.
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(secret.constData()),
                       size_t(secret.size()), reinterpret_cast<const unsigned char*>(key.constData()),
                       size_t(key.size()));
    return QByteArray(reinterpret_cast<const char*>(out), sizeof out).toHex();
}

// The key of the digests made before each office had one.
const QByteArray& formerKey()
{
    static const QByteArray key = QByteArrayLiteral("zep-site-club-secret");
    return key;
}

void ensureTable(db::Connection& office)
{
    db::schema::ensureSiteSecrets(office);
}

QByteArray readKey(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    struct stat st {};
    // Room for 66 bytes: 64 digits, the newline and one to spare, so a file with more digits
    // yields text longer than 64 and is refused rather than cut to fit.
    char buf[2 * kKeyBytes + 2] = {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t n = ok ? ::read(fd, buf, sizeof buf) : -1;
    ::close(fd);
    // Any permission bit for group or others refuses the key: 0600 passes, 0640 leaves 040 and
    // throws.
    if (!ok || (st.st_mode & 0077) != 0)
        throw db::DbError(QStringLiteral("Kulüp anahtarlarının özet anahtarını yalnızca sahibi okuyabilmeli: ") + path);
    QByteArray text = QByteArray(buf, n > 0 ? n : 0).trimmed();
    const QByteArray key = QByteArray::fromHex(text);
    if (text.size() != 2 * kKeyBytes || key.size() != kKeyBytes)
        throw db::DbError(QStringLiteral("Kulüp anahtarlarının özet anahtarı bozuk: ") + path);
    return key;
}

}  // namespace

QString digestKeyFile(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("club-secret.key"));
}

QByteArray officeDigestKey(const QString& dataFolder)
{
    // sodium_init gives 1 when the library was set up before, so only a negative result is a
    // failure.
    if (sodium_init() < 0)
        throw db::DbError(QStringLiteral("Rastgele sayı kaynağı açılamadı."));
    const QString path = digestKeyFile(dataFolder);
    if (QFileInfo::exists(path))
        return readKey(path);
    // Made under a name of its own and linked into place: of two that make it at once, one key wins and both
    // read that one.
    const QString part = path + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128);
    const QByteArray partName = QFile::encodeName(part);
    // O_EXCL insists on a new file, and mode 0600 from its creation lets the key pass the
    // permission test in readKey.
    const int fd = ::open(partName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw db::DbError(QStringLiteral("Kulüp anahtarlarının özet anahtarı yazılamadı: ") + path);
    unsigned char raw[kKeyBytes];
    randombytes_buf(raw, sizeof raw);
    const QByteArray text = QByteArray(reinterpret_cast<const char*>(raw), sizeof raw).toHex() + '\n';
    sodium_memzero(raw, sizeof raw);
    // The bytes must be complete and flushed before the file gets its final name, since a reader
    // takes whatever stands under that name as the key.
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // Unlike a rename, link never replaces an existing file. EEXIST therefore means another key is
    // already in place, which counts as success.
    const bool linked =
        written && (::link(partName.constData(), QFile::encodeName(path).constData()) == 0 || errno == EEXIST);
    ::unlink(partName.constData());
    if (!linked)
        throw db::DbError(QStringLiteral("Kulüp anahtarlarının özet anahtarı yazılamadı: ") + path);
    // Read back from the final name, because after EEXIST the key in force is the other maker's
    // and not the one generated here.
    return readKey(path);
}

QString issueClubSecret(db::Connection& office, qint64 clubKey, const QByteArray& digestKey)
{
    if (sodium_init() < 0)
        throw db::DbError(QStringLiteral("Rastgele sayı kaynağı açılamadı."));
    // A digest made with a key of another length could never match later, as secretMatchesDigest
    // demands the same 32 bytes.
    if (digestKey.size() != kKeyBytes)
        throw db::DbError(QStringLiteral("Kulüp anahtarlarının özet anahtarı yok."));
    if (clubKey <= 1 ||
        !office.first(QStringLiteral("select Durum_Key from C_UYELIKSURESI where Durum_Key = ?"), {clubKey}))
        throw db::DbError(QStringLiteral("Kulüp bulunamadı: ") + QString::number(clubKey));
    unsigned char raw[kSecretBytes];
    randombytes_buf(raw, sizeof raw);
    // The digest is taken over these 64 lower-case digits, not over the 32 raw bytes, because the
    // digits are what the club's program sends.
    const QByteArray secret = QByteArray(reinterpret_cast<const char*>(raw), sizeof raw).toHex();
    sodium_memzero(raw, sizeof raw);
    db::Transaction tx(office);
    ensureTable(office);
    // One row per club: issuing again overwrites Ozet, and with it the previous secret's only
    // digest.
    office.exec(QStringLiteral("INSERT INTO ") + kSecretsTable +
                    QStringLiteral(
                        " (Durum_Key, Ozet) VALUES (?, ?) ON CONFLICT (Durum_Key) DO UPDATE SET Ozet = excluded.Ozet"),
                {clubKey, QString::fromLatin1(kKeyedMark + digestOf(secret, digestKey))});
    tx.commit();
    return QString::fromLatin1(secret);
}

QString issueClubSecret(db::Connection& office, qint64 clubKey, const QString& dataFolder)
{
    return issueClubSecret(office, clubKey, officeDigestKey(dataFolder));
}

bool isFormerDigest(const QByteArray& kept)
{
    // An empty digest has no mark either and would count as former, so callers must rule it out
    // first.
    return !kept.startsWith(kKeyedMark);
}

bool secretMatchesDigest(const QByteArray& kept, const QByteArray& presented, const QByteArray& digestKey)
{
    if (!isSecretText(presented) || kept.isEmpty())
        return false;
    const bool former = isFormerDigest(kept);
    // Without its mark of 3 characters, a kept text of 67 leaves the 64 digits to compare.
    const QByteArray want = former ? kept : kept.mid(kKeyedMark.size());
    if (!former && digestKey.size() != kKeyBytes)
        return false;
    const QByteArray given = digestOf(presented, former ? formerKey() : digestKey);
    // Sizes are compared first because sodium_memcmp reads the same number of bytes from both
    // sides.
    return want.size() == given.size() && sodium_memcmp(want.constData(), given.constData(), size_t(want.size())) == 0;
}

QHash<qint64, QByteArray> keptSecretDigests(db::Connection& office)
{
    QHash<qint64, QByteArray> out;
    if (!office.hasTable(kSecretsTable))
        return out;
    for (const QSqlRecord& r : office.rows(QStringLiteral("select Durum_Key, Ozet from ") + kSecretsTable))
        out.insert(db::integer(r, QStringLiteral("Durum_Key")), db::text(r, QStringLiteral("Ozet")).toLatin1());
    return out;
}

bool clubSecretMatches(db::Connection& office, qint64 clubKey, const QByteArray& presented, const QByteArray& digestKey)
{
    // The table is looked for before the query, so a registry where no secret was ever issued
    // answers false.
    if (!isSecretText(presented) || !office.hasTable(kSecretsTable))
        return false;
    const auto row = office.first(
        QStringLiteral("select Ozet from ") + kSecretsTable + QStringLiteral(" where Durum_Key = ?"), {clubKey});
    return row && secretMatchesDigest(db::text(*row, QStringLiteral("Ozet")).toLatin1(), presented, digestKey);
}

bool isSecretText(const QByteArray& s)
{
    if (s.size() != 2 * kSecretBytes)
        return false;
    // Upper-case digits are refused: the digest covers the text itself, so "AB" and "ab" would
    // give different digests.
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

QByteArray bearerSecret(const QByteArray& authorization)
{
    const QByteArray value = authorization.trimmed();
    // The scheme's case is ignored. "bearer " is 7 characters, so a bare "Bearer", trimmed to 6,
    // ends here.
    if (value.size() < 7 || value.left(7).toLower() != "bearer ")
        return {};
    const QByteArray secret = value.mid(7).trimmed();
    return isSecretText(secret) ? secret : QByteArray();
}

}  // namespace zep::site
