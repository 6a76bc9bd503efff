#pragma once

#include <QByteArray>
#include <QString>

namespace zep {
struct Context;
}

namespace zep::web {

class Exchange;
class Surface;

// The installation setting that holds the federation's Ed25519 public key
// (32 bytes, as 64 hexadecimal digits or in base64). Without it no program
// file is ever installed.
inline const QString kUpdateKeySetting = QStringLiteral("update/publicKey");

// The public key of the setting's text; empty when the text is no key.
QByteArray publicKeyFromText(const QString& text);

// Whether signature is the federation's Ed25519 detached signature (64 bytes)
// of the file's bytes under that public key.
bool signatureValid(const QString& hostFile, const QByteArray& signature, const QByteArray& publicKey);

// The program update: the update page tells the size of the current program
// file; when the installed one differs, the new file and its signature are
// downloaded beside it and checked, and only a file of the announced size
// with a valid signature replaces the installed one (which stays as
// ZEP1.EXE). The program then ends so that the user starts the new version.
class UpdateExchange {
public:
    UpdateExchange(Context& context, Exchange& exchange, Surface& surface);

    // The update page has arrived with this title.
    void pageArrived(const QString& title);

private:
    bool verified(const QString& newFile, const QString& sizeText);
    bool install(const QString& newFile);
    void fetchAnimation();

    Context& ctx_;
    Exchange& ex_;
    Surface& surface_;
};

namespace texts {
inline const QString kUpdateAnnounce =
    QStringLiteral("Programınızın yeni sürümü internetten yüklenecektir. Lütfen OK'e basınız...!");
inline const QString kUpdateDownloadFailed = QStringLiteral("Dosya indirmede hata oluştu...!");
inline const QString kUpdateDownloaded = QStringLiteral("   Dosya İndirildi...!   ");
inline const QString kUpdateDone = QStringLiteral("Güncelleme tamamlanmıştır.");
inline const QString kUpdateLoginAgain = QStringLiteral("Lütfen programa yeniden giriş yapınız...!");
inline const QString kUpdateDoneLoginAgain =
    QStringLiteral("Güncelleme tamamlanmıştır. Lütfen programa yeniden giriş yapınız...!");
}  // namespace texts

}  // namespace zep::web
