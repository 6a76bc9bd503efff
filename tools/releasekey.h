#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zep::tools {

// The federation's release key: Ed25519. The secret key is kept in a file of
// its own, readable by its owner only; the public key is given as base64 of
// its 32 bytes, the form the installations' setting takes.

struct KeyResult {
    bool ok = false;
    QString error;
    QString publicKey;  // base64
};

// The default place of the secret key: $ZEP_RELEASE_KEY, else
// ~/.config/zep/release.key.
QString defaultSecretKeyFile();

// Makes a new key pair; the secret key file must not exist yet (a release key
// is never overwritten by accident).
KeyResult generateKey(const QString& secretKeyFile);

// Signs a file with the secret key: the detached signature (64 bytes) is
// written to FILE.sig, checked against the file once more before it is kept.
// A key file that others can read is refused.
KeyResult signFile(const QString& secretKeyFile, const QString& file);

// Publishes the program file as a release: its detached signature FILE.sig
// (for installations that know only that), its manifest FILE.manifest (file
// name, version, size and SHA-256) and the manifest's signature
// FILE.manifest.sig. The file must be named zep.exe, as the site serves it;
// version is dotted whole numbers (empty: this build's version). Nothing is
// written over a manifest of a newer version. All three are checked once more
// before they are kept.
KeyResult signRelease(const QString& secretKeyFile, const QString& file, const QString& version);

// Whether signature (64 bytes) is a valid signature of the message under the
// base64 public key.
bool verify(const QString& publicKeyBase64, const QByteArray& message, const QByteArray& signature);

// zepadmin keygen [SECRET_KEY_FILE], zepadmin sign FILE [SECRET_KEY_FILE] and
// zepadmin release FILE [SECRET_KEY_FILE] [--version V]: args from the command
// word on; returns the exit code.
int releaseKeyCommand(const QStringList& args);

}  // namespace zep::tools
