#pragma once

#include <QString>

// Passwords are kept as Argon2id hashes (libsodium's string form, which holds
// its own salt and limits).
namespace zep::password {

QString hash(const QString& clear);
bool verify(const QString& storedHash, const QString& clear);
// True when the stored text is a hash of ours rather than a clear password.
bool isHash(const QString& stored);

}  // namespace zep::password
