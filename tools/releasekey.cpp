/*
 * Creates Ed25519 key pairs with libsodium, signs files with them and prepares a program release
 * with its manifest. The command function picks one of three operations from its arguments and
 * turns the KeyResult into output and an exit code; that result carries either the public key or
 * an error text. A release goes through the plain file signing twice, once for the program and
 * once for the manifest that records its version, size and hash. Each operation initialises
 * libsodium itself before using it, so they can be called in any order.
 */
#include "releasekey.h"

#include "web/update.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <cstdio>

namespace zep::tools {

namespace {

KeyResult failed(const QString& why)
{
    KeyResult r;
    r.error = why;
    return r;
}

QString base64(const unsigned char* bytes, size_t n)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(n)).toBase64());
}

// Reads the secret key file: base64 of the 64-byte secret key on one line.
bool readSecret(const QString& path, unsigned char sk[crypto_sign_SECRETKEYBYTES], QString* error)
{
    // The checks run from cheap to costly, and sk is filled only when the function returns true.
    // On false the caller has nothing in it to use or wipe.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        *error = QStringLiteral("Anahtar dosyası bulunamadı: ") + path;
        return false;
    }
    // Any permission bit for group or others refuses the key before the file is opened: 0640
    // fails, 0600 and 0400 pass.
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        *error = QStringLiteral("Anahtar dosyasını sahibinden başkası okuyabiliyor; kullanılmadı (chmod 600): ") + path;
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Anahtar dosyası okunamadı: ") + path;
        return false;
    }
    // Trimming removes the newline that generateKey appends. Text that is not valid base64 decodes
    // to an empty array, so the length check below catches it as well.
    QByteArray raw = QByteArray::fromBase64(f.readAll().trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (raw.size() != crypto_sign_SECRETKEYBYTES) {
        // Wiped even though the length is wrong, because the bytes may still be part of a real
        // key.
        sodium_memzero(raw.data(), size_t(raw.size()));
        *error = QStringLiteral("Anahtar dosyası geçerli bir anahtar içermiyor: ") + path;
        return false;
    }
    memcpy(sk, raw.constData(), crypto_sign_SECRETKEYBYTES);
    sodium_memzero(raw.data(), size_t(raw.size()));
    return true;
}

}  // namespace

// An empty ZEP_RELEASE_KEY counts as unset. The path is not checked here; a missing file shows up
// when the key is used.
QString defaultSecretKeyFile()
{
    const QByteArray env = qgetenv("ZEP_RELEASE_KEY");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QDir::homePath() + QStringLiteral("/.config/zep/release.key");
}

// Writes a new secret key to a file and returns the public key, which is not saved anywhere. It
// can be had again from the secret key, as signFile does.
KeyResult generateKey(const QString& secretKeyFile)
{
    // sodium_init returns 1 when the library is already initialised, so only a negative value is a
    // failure and repeated calls are fine.
    if (sodium_init() < 0)
        return failed(QStringLiteral("libsodium başlatılamadı."));
    // The result is not looked at: if the directory could not be made, the open below fails and
    // reports it.
    QDir().mkpath(QFileInfo(secretKeyFile).absolutePath());
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    // 64 key bytes become 88 base64 characters and a newline, the one-line form readSecret
    // expects.
    const QByteArray text = QByteArray(reinterpret_cast<const char*>(sk), sizeof sk).toBase64() + '\n';
    sodium_memzero(sk, sizeof sk);

    // Created with the owner's rights only, and never over an existing file.
    const int fd = ::open(QFile::encodeName(secretKeyFile).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return failed(errno == EEXIST ? QStringLiteral("Anahtar dosyası zaten var, üzerine yazılmaz: ") + secretKeyFile
                                      : QStringLiteral("Anahtar dosyası yazılamadı: ") + secretKeyFile);
    ::fchmod(fd, 0600);
    // A short write counts as failure, and fsync runs only after a full write, so success means
    // that the system was asked to put the whole key on disk.
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        // O_EXCL guarantees that this call created the file, so no older key is deleted. Left in
        // place, the partial file would make the next keygen stop with "already exists".
        QFile::remove(secretKeyFile);
        return failed(QStringLiteral("Anahtar dosyası yazılamadı: ") + secretKeyFile);
    }
    KeyResult r;
    r.ok = true;
    r.publicKey = base64(pk, sizeof pk);
    return r;
}

// Writes a detached signature of the whole file next to it as FILE.sig, 64 raw bytes and not
// base64. The returned public key is the one that verifies it.
KeyResult signFile(const QString& secretKeyFile, const QString& file)
{
    if (sodium_init() < 0)
        return failed(QStringLiteral("libsodium başlatılamadı."));
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    QString error;
    if (!readSecret(secretKeyFile, sk, &error))
        return failed(error);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    // A libsodium secret key contains its public key, so no separate public key file is needed.
    crypto_sign_ed25519_sk_to_pk(pk, sk);

    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        sodium_memzero(sk, sizeof sk);
        return failed(QStringLiteral("İmzalanacak dosya okunamadı: ") + file);
    }
    const QByteArray message = in.readAll();
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.constData()),
                         quint64(message.size()), sk);
    // This was the last use of the secret key; wiping it here covers every return below.
    sodium_memzero(sk, sizeof sk);
    // Checks the signature before anything is written. A key file whose secret and public halves
    // do not belong together fails here, and an existing .sig stays as it was.
    if (crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(message.constData()),
                                    quint64(message.size()), pk) != 0)
        return failed(QStringLiteral("İmza doğrulanamadı."));

    // QSaveFile puts the new content in place only on commit, so a failed write does not damage an
    // earlier signature.
    QSaveFile out(file + QStringLiteral(".sig"));
    if (!out.open(QIODevice::WriteOnly) || out.write(reinterpret_cast<const char*>(sig), sizeof sig) != sizeof sig ||
        !out.commit())
        return failed(QStringLiteral("İmza dosyası yazılamadı: ") + file + QStringLiteral(".sig"));
    KeyResult r;
    r.ok = true;
    r.publicKey = base64(pk, sizeof pk);
    return r;
}

// Prepares FILE.sig, FILE.manifest and FILE.manifest.sig. The version, file name and age checks
// all come before the first write, so a refused release changes nothing on disk.
KeyResult signRelease(const QString& secretKeyFile, const QString& file, const QString& version)
{
    const QString v = version.isEmpty() ? web::programVersion() : version;
    // Comparing the version with itself is a syntax check: the result is empty when the text
    // cannot be read as a version, and its value does not matter.
    if (!web::compareVersions(v, v))
        return failed(QStringLiteral("Sürüm numarası geçersiz (örnek: 2.1 veya 2.1.3): ") + v);
    const QFileInfo info(file);
    // Case is ignored in the comparison, but the manifest below records kProgramName and not the
    // spelling of the given file.
    if (info.fileName().compare(web::release::kProgramName, Qt::CaseInsensitive) != 0)
        return failed(QStringLiteral("Sürüm dosyasının adı sitedeki gibi ") + web::release::kProgramName +
                      QStringLiteral(" olmalıdır: ") + file);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("İmzalanacak dosya okunamadı: ") + file);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the file through the hash piece by piece. The device error is checked too, so that a
    // broken read does not pass for the end of the file.
    if (!hash.addData(&in) || in.error() != QFileDevice::NoError)
        return failed(QStringLiteral("İmzalanacak dosya okunamadı: ") + file);
    const web::ReleaseManifest m{web::release::kProgramName, v, in.size(), hash.result()};
    in.close();

    // A release of a newer version stays: installations refuse an older one anyway.
    const QString manifestFile = file + QStringLiteral(".manifest");
    QFile old(manifestFile);
    // No manifest, or one that cannot be read, counts as a first release. Only a lower version is
    // refused; the same version may be prepared again.
    if (old.open(QIODevice::ReadOnly)) {
        const std::optional<web::ReleaseManifest> before = web::readManifest(old.read(web::release::kManifestCap));
        if (before && web::compareVersions(v, before->version).value_or(0) < 0)
            return failed(QStringLiteral("Yayımdaki sürüm (") + before->version +
                          QStringLiteral(") bundan yeni; eski sürüm yayımlanmadı: ") + v);
    }

    // signFile reads the program afresh, so the file must not change after it was hashed above, or
    // manifest and signature would describe different bytes.
    KeyResult r = signFile(secretKeyFile, file);
    if (!r.ok)
        return r;
    // The manifest and its signature are written under temporary names and
    // put in place together, the signature last: a site never serves a
    // manifest whose signature is of another one for longer than a rename.
    const QString manifestTemp = manifestFile + QStringLiteral(".new");
    {
        QSaveFile out(manifestTemp);
        const QByteArray text = web::manifestText(m);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
            return failed(QStringLiteral("Sürüm bilgisi yazılamadı: ") + manifestTemp);
    }
    // Reads the manifest back from disk, which is why the block above has to commit it first. The
    // signature lands in FILE.manifest.new.sig, the name built below.
    r = signFile(secretKeyFile, manifestTemp);
    if (!r.ok) {
        QFile::remove(manifestTemp);
        return r;
    }
    const QString sigTemp = manifestTemp + QStringLiteral(".sig");
    // rename() replaces an existing target in one step, which a second release needs;
    // QFile::rename refuses when the target exists.
    const auto put = [](const QString& from, const QString& to) {
        return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
    if (!put(manifestTemp, manifestFile) || !put(sigTemp, manifestFile + QStringLiteral(".sig"))) {
        QFile::remove(manifestTemp);
        QFile::remove(sigTemp);
        return failed(QStringLiteral("Sürüm bilgisi yerine konamadı: ") + manifestFile);
    }
    return r;
}

// Expects the key as base64, as KeyResult returns it, and the signature as the raw bytes signFile
// writes. A malformed key, a wrong length and a failed initialisation all give false, the same as
// a bad signature.
bool verify(const QString& publicKeyBase64, const QByteArray& message, const QByteArray& signature)
{
    if (sodium_init() < 0)
        return false;
    const QByteArray pk = QByteArray::fromBase64(publicKeyBase64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // libsodium reads a fixed 32 and 64 bytes through these pointers without knowing the array
    // sizes, so the lengths must be checked first.
    if (pk.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(message.constData()),
                                       quint64(message.size()),
                                       reinterpret_cast<const unsigned char*>(pk.constData())) == 0;
}

// Returns 0 on success, 1 when the operation failed and 2 for wrong usage. Explanations and errors
// go to standard error. An empty argument list is fine, since value(0) then gives an empty string
// and the usage text follows.
int releaseKeyCommand(const QStringList& args)
{
    QTextStream err(stderr);
    QTextStream out(stdout);
    KeyResult r;
    if (args.value(0) == QLatin1String("keygen") && args.size() <= 2) {
        const QString key = args.size() == 2 ? args[1] : defaultSecretKeyFile();
        r = generateKey(key);
        if (r.ok)
            err << "Gizli anahtar: " << key << " (yalnızca sahibi okuyabilir)\n"
                << "Kurulumların ayarına yazılacak açık anahtar (base64) aşağıdadır:\n";
    } else if (args.value(0) == QLatin1String("sign") && (args.size() == 2 || args.size() == 3)) {
        r = signFile(args.size() == 3 ? args[2] : defaultSecretKeyFile(), args[1]);
        if (r.ok)
            err << "İmza yazıldı: " << args[1] << ".sig\nAçık anahtar (base64):\n";
    } else if (args.value(0) == QLatin1String("release") && args.size() >= 2) {
        QStringList rest = args.mid(1);
        QString version;
        // The option may stand anywhere after "release". With F --version 2.1 K, at is 1, version
        // becomes 2.1 and removing two entries leaves F and K, the file and the key.
        const qsizetype at = rest.indexOf(QStringLiteral("--version"));
        if (at >= 0 && at + 1 < rest.size()) {
            version = rest[at + 1];
            rest.remove(at, 2);
        }
        // Emptying the list sends this case to the usage message below, instead of taking
        // "--version" for the key file or quietly using the program's own version.
        if (at >= 0 && version.isEmpty())
            rest.clear();  // "--version" without its value
        if (rest.size() == 1 || rest.size() == 2) {
            r = signRelease(rest.size() == 2 ? rest[1] : defaultSecretKeyFile(), rest[0], version);
            if (r.ok)
                err << "Sürüm yayıma hazır: " << rest[0] << ", " << rest[0] << ".sig, " << rest[0] << ".manifest, "
                    << rest[0] << ".manifest.sig (sürüm " << (version.isEmpty() ? web::programVersion() : version)
                    << ")\nAçık anahtar (base64):\n";
        } else {
            err << "Kullanım: zepadmin release DOSYA [GİZLİ_ANAHTAR] [--version SÜRÜM]\n";
            return 2;
        }
    } else {
        err << "Kullanım:\n  zepadmin keygen [GİZLİ_ANAHTAR]\n  zepadmin sign DOSYA [GİZLİ_ANAHTAR]\n"
               "  zepadmin release DOSYA [GİZLİ_ANAHTAR] [--version SÜRÜM]\n";
        return 2;
    }
    // Sends the explanation out before the key is written, so that on a terminal it appears above
    // the key it describes.
    err.flush();
    if (!r.ok) {
        err << r.error << '\n';
        return 1;
    }
    // The public key alone on standard output, so a script can take it as it is.
    out << r.publicKey << '\n';
    return 0;
}

}  // namespace zep::tools
