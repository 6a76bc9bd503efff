#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace zep {
struct Context;
}

namespace zep::web {

class Exchange;
class Surface;

// The installation setting that holds the federation's Ed25519 public key
// (32 bytes, as 64 hexadecimal digits or in base64). Without it no program
// file is ever downloaded or installed.
inline const QString kUpdateKeySetting = QStringLiteral("update/publicKey");

// The release as the site serves it. The manifest is a small text signed by
// the federation that binds the program file's version, size and SHA-256, so
// a genuine but older release cannot be served again in place of a newer one.
// The file's own detached signature stays beside it for installations that
// know only that.
namespace release {
inline const QString kProgram = QStringLiteral("/destek/zep.exe");
inline const QString kSignature = QStringLiteral("/destek/zep.exe.sig");
inline const QString kManifest = QStringLiteral("/destek/zep.exe.manifest");
inline const QString kManifestSignature = QStringLiteral("/destek/zep.exe.manifest.sig");
inline const QString kAnimation = QStringLiteral("/destek/copy.zip");
// The name the manifest gives the program file.
inline const QString kProgramName = QStringLiteral("zep.exe");
// No genuine manifest is longer.
inline constexpr qint64 kManifestCap = 4096;
}  // namespace release

struct ReleaseManifest {
    QString file;       // the file's name on the site: "zep.exe"
    QString version;    // dotted whole numbers: "2.0", "2.0.1"
    qint64 size = 0;    // bytes
    QByteArray sha256;  // 32 bytes
};

// The manifest's text: a first line "ZEP-RELEASE 1", then "file=", "version=",
// "size=" and "sha256=" (64 lower-case hexadecimal digits) lines, each ended by
// a line feed.
QByteArray manifestText(const ReleaseManifest& manifest);
// The manifest of that text; none when the text is not exactly such a
// manifest (a missing, repeated or unknown line, a bad value).
std::optional<ReleaseManifest> readManifest(const QByteArray& text);

// The order of two versions (dotted whole numbers, missing parts counting as
// 0): negative, 0 or positive; none when either is no version.
std::optional<int> compareVersions(const QString& a, const QString& b);
// The version of this build.
QString programVersion();
// Whether this program was installed by the system's package manager (the
// package puts a mark beside the program file): then the package manager
// updates it, and the program's own update only reports a new release.
bool packagedProgram();

// The public key of the setting's text; empty when the text is no key.
QByteArray publicKeyFromText(const QString& text);

// Whether signature is the Ed25519 detached signature (64 bytes) of message
// under that public key.
bool signatureValid(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey);

// The program update: the update page tells the size of the current program
// file; when the installed one differs, the release's signed manifest is
// fetched and checked first (signature, program name, the page's size, a
// version not older than the installed one), then the program file is
// downloaded beside the installed one, and only a file of the manifest's size
// and hash replaces the installed one (which stays as ZEP1.EXE). The program
// then ends so that the user starts the new version. Without a public key
// nothing is downloaded.
class UpdateExchange {
public:
    UpdateExchange(Context& context, Exchange& exchange, Surface& surface);

    // The update page has arrived with this title.
    void pageArrived(const QString& title);

    // The version of the installed program (this build's; tests set others).
    QString installedVersion = programVersion();
    // Installed by the package manager (tests set it).
    bool packaged = packagedProgram();

private:
    // The checked manifest of the release, or the reason (shown to the user)
    // why there is none; transferFailed when it could not be fetched at all.
    struct Checked {
        std::optional<ReleaseManifest> manifest;
        QString refusal;
        bool transferFailed = false;
    };
    Checked checkedManifest(const QByteArray& key, const QString& sizeText);
    bool install(const QString& newFile);
    void fetchAnimation();
    void refused(const QString& reason);
    void transferFailed();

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
// A release that did not pass its checks: one line, with the reason.
inline const QString kUpdateRefused = QStringLiteral("Güncelleme reddedildi (%1); programınız değiştirilmedi.");
inline const QString kUpdatePackaged = QStringLiteral(
    "Programın yeni sürümü (%1) yayınlanmıştır. Bu kurulum işletim sisteminin paket yöneticisiyle güncellenir: "
    "Lütfen sistem yöneticinize başvurunuz.");
inline const QString kRefusedSignature = QStringLiteral("sürüm imzası doğrulanamadı");
inline const QString kRefusedManifest = QStringLiteral("sürüm bilgisi geçersiz");
inline const QString kRefusedNoManifest = QStringLiteral("sürüm bilgisi sitede bulunamadı");
inline const QString kRefusedNoSignature = QStringLiteral("sürüm imzası sitede bulunamadı");
inline const QString kRefusedSize = QStringLiteral("dosya boyutu imzalı sürümle uyuşmuyor");
inline const QString kRefusedContent = QStringLiteral("dosya imzalı sürümle uyuşmuyor");
inline const QString kRefusedOlder = QStringLiteral("sunulan sürüm (%1) kurulu sürümden (%2) eski");
inline const QString kRefusedInstall = QStringLiteral("yeni dosya yerine konamadı");
}  // namespace texts

}  // namespace zep::web
