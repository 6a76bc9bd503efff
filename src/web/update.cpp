#include "web/update.h"

#include "core/context.h"
#include "core/files.h"
#include "web/download.h"
#include "web/exchange.h"
#include "web/records.h"
#include "web/site.h"
#include "web/surface.h"

#include <sodium.h>
#include <QFile>
#include <QFileInfo>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace zep::web {

namespace {

// Where the new program file and its signature wait until they are checked:
// beside the installed file, never under its name.
const QString kNewProgram = QStringLiteral("C:\\CO\\TRN_PROG\\ZEP.NEW");
const QString kNewSignature = QStringLiteral("C:\\CO\\TRN_PROG\\ZEP.SIG");
const QString kProgramPath = QStringLiteral("/destek/zep.exe");
const QString kSignaturePath = QStringLiteral("/destek/zep.exe.sig");
const QString kAnimationPath = QStringLiteral("/destek/copy.zip");

// No animation file the site could send is this large.
constexpr qint64 kAnimationCap = 32 * 1024 * 1024;

std::filesystem::path fsPath(const QString& host)
{
    return std::filesystem::path(host.toStdU16String());
}

}  // namespace

QByteArray publicKeyFromText(const QString& text)
{
    const QByteArray t = text.trimmed().toLatin1();
    if (t.size() == 2 * crypto_sign_PUBLICKEYBYTES) {
        bool hex = true;
        for (char c : t)
            hex = hex && std::isxdigit(static_cast<unsigned char>(c));
        if (hex)
            return QByteArray::fromHex(t);
    }
    const auto b64 = QByteArray::fromBase64Encoding(t, QByteArray::AbortOnBase64DecodingErrors);
    if (b64 && b64.decoded.size() == crypto_sign_PUBLICKEYBYTES)
        return b64.decoded;
    return {};
}

bool signatureValid(const QString& hostFile, const QByteArray& signature, const QByteArray& publicKey)
{
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    if (sodium_init() < 0)
        return false;
    QFile f(hostFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray body = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(body.constData()),
                                       static_cast<unsigned long long>(body.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

UpdateExchange::UpdateExchange(Context& context, Exchange& exchange, Surface& surface)
    : ctx_(context), ex_(exchange), surface_(surface)
{}

void UpdateExchange::pageArrived(const QString& title)
{
    if (ex_.recordsMergeStarted || ex_.updateRunning)
        return;
    if (title.size() < 5 || !title.startsWith(QLatin1String("KODX")))
        return;
    const QString sizeText = title.mid(4);
    const QString installed = ctx_.host(fixed::kProgramFile);
    if (installed.isEmpty() || !files::exists(installed))
        return;
    if (QString::number(files::size(installed)) == sizeText)
        return;  // up to date
    // No file can ever have a size that is not a number: nothing to fetch.
    const std::optional<qint64> size = wholeNumber(sizeText);
    if (!size)
        return;

    ex_.updateRunning = true;
    surface_.setEnterButton(kWaitingLook);
    ctx_.prompts.plain(texts::kUpdateAnnounce);
    surface_.setAnimation(true);

    const QString newFile = ctx_.host(kNewProgram);
    const QString site = ctx_.federationSite();
    files::remove(newFile);
    const DownloadResult got =
        downloadToFile(pageAddress(site, kProgramPath), newFile, {*size, ex_.timing.stallMs, ex_.timing.totalMs});
    if (!got.ok) {
        ctx_.prompts.plain(texts::kUpdateDownloadFailed);
        files::remove(newFile);
        surface_.setAnimation(false);
        return;
    }
    ctx_.prompts.plain(texts::kUpdateDownloaded);
    pause(ex_.timing.settleMs);

    if (!verified(newFile, sizeText) || !install(newFile)) {
        // The installed program and its fallback are as they were.
        files::remove(newFile);
        surface_.setAnimation(false);
        return;
    }

    const bool fetched = !files::exists(ctx_.host(fixed::kAnimationFile));
    if (fetched) {
        ctx_.prompts.plain(texts::kUpdateDone);
        fetchAnimation();
    }
    surface_.setAnimation(false);
    ctx_.prompts.plain(fetched ? texts::kUpdateLoginAgain : texts::kUpdateDoneLoginAgain);
    surface_.endProgram();
}

bool UpdateExchange::verified(const QString& newFile, const QString& sizeText)
{
    if (!files::exists(newFile) || QString::number(files::size(newFile)) != sizeText)
        return false;
    const QByteArray key = publicKeyFromText(ctx_.installSettings.value(kUpdateKeySetting));
    if (key.isEmpty())
        return false;  // nobody to trust: nothing is installed
    const QString sigFile = ctx_.host(kNewSignature);
    files::remove(sigFile);
    const DownloadResult sig = downloadToFile(pageAddress(ctx_.federationSite(), kSignaturePath), sigFile,
                                              {crypto_sign_BYTES, ex_.timing.stallMs, ex_.timing.totalMs});
    QByteArray signature;
    if (sig.ok) {
        QFile f(sigFile);
        if (f.open(QIODevice::ReadOnly))
            signature = f.readAll();
    }
    files::remove(sigFile);
    return signatureValid(newFile, signature, key);
}

bool UpdateExchange::install(const QString& newFile)
{
    const QString installed = ctx_.host(fixed::kProgramFile);
    const QString previous = ctx_.host(fixed::kPreviousProgramFile);
    if (installed.isEmpty() || previous.isEmpty())
        return false;
    files::clearReadOnly(installed);
    files::clearReadOnly(previous);

    // The installed file becomes ZEP1.EXE: a second name for the same file,
    // put in place by one rename, so ZEP1.EXE is whole at every moment.
    const QString previousTemp = previous + QStringLiteral(".tmp");
    files::remove(previousTemp);
    std::error_code ec;
    std::filesystem::create_hard_link(fsPath(installed), fsPath(previousTemp), ec);
    if (ec && !QFile::copy(installed, previousTemp)) {
        files::remove(previousTemp);
        return false;
    }
    std::filesystem::rename(fsPath(previousTemp), fsPath(previous), ec);
    if (ec) {
        files::remove(previousTemp);
        return false;
    }

    // The new file takes the name ZEP.EXE in one rename: the program folder
    // never holds a partial ZEP.EXE, and a running program keeps its own file.
    QFile::setPermissions(newFile, QFile::permissions(newFile) | QFileDevice::ExeOwner | QFileDevice::ReadOwner |
                                       QFileDevice::WriteOwner | QFileDevice::ExeGroup | QFileDevice::ReadGroup |
                                       QFileDevice::ExeOther | QFileDevice::ReadOther);
    std::filesystem::rename(fsPath(newFile), fsPath(installed), ec);
    return !ec;
}

void UpdateExchange::fetchAnimation()
{
    const QString file = ctx_.host(fixed::kAnimationFile);
    const DownloadResult got = downloadToFile(pageAddress(ctx_.federationSite(), kAnimationPath), file,
                                              {kAnimationCap, ex_.timing.stallMs, ex_.timing.totalMs});
    if (!got.ok)
        files::remove(file);
}

}  // namespace zep::web
