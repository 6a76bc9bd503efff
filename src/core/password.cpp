/*
 * Hashes and checks passwords through libsodium, which is initialised on first use. The text goes
 * in as UTF-8 on both sides, so a password with Turkish letters verifies against its own hash.
 */
#include "core/password.h"

#include <sodium.h>

#include <stdexcept>

namespace zep::password {

namespace {
void ensureSodium()
{
    // sodium_init() returns 1 when it already ran, so only negative values are failures.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}
}  // namespace

QString hash(const QString& clear)
{
    ensureSodium();
    const QByteArray pw = clear.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Each call draws a new salt, so equal passwords give different hashes; compare with verify(),
    // not by text.
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool verify(const QString& storedHash, const QString& clear)
{
    ensureSodium();
    // A stored clear password never verifies here, even when it equals the typed one.
    if (!isHash(storedHash))
        return false;
    const QByteArray h = storedHash.toLatin1();
    const QByteArray pw = clear.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
}

bool isHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2id$"));
}

}  // namespace zep::password
