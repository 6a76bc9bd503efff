#include "web/update.h"

#include "core/context.h"
#include "core/files.h"
#include "web/download.h"
#include "web/exchange.h"
#include "web/records.h"
#include "web/site.h"
#include "web/surface.h"

#include <sodium.h>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <cctype>
#include <filesystem>
#include <system_error>

#ifndef ZEP_VERSION
#error "ZEP_VERSION must name the build's version"
#endif

namespace zep::web {

namespace {

// Where the new program file and the release's manifest wait until they are
// checked: beside the installed file, never under its name.
const QString kNewProgram = QStringLiteral("C:\\CO\\TRN_PROG\\ZEP.NEW");
const QString kNewManifest = QStringLiteral("C:\\CO\\TRN_PROG\\ZEP.MAN");
const QString kNewManifestSignature = QStringLiteral("C:\\CO\\TRN_PROG\\ZEP.SIG");

const QByteArray kManifestHead = QByteArrayLiteral("ZEP-RELEASE 1");

// No animation file the site could send is this large.
constexpr qint64 kAnimationCap = 32 * 1024 * 1024;

// Goes through UTF-16, which std::filesystem turns into the platform's own path form, so letters
// outside ASCII do not depend on a code page.
std::filesystem::path fsPath(const QString& host)
{
    return std::filesystem::path(host.toStdU16String());
}

// Stricter than toLongLong(), which would also take a sign or blanks around the number. Empty text
// is no number, so "2..1" fails as a version.
bool allDigits(const QByteArray& t)
{
    if (t.isEmpty())
        return false;
    for (char c : t)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The parts of a version, none when the text is no version.
std::optional<QList<qint64>> versionParts(const QString& v)
{
    // "2.0.1" gives {2, 0, 1}. A character outside Latin-1 turns into a replacement that is no
    // digit, so it fails below.
    const QList<QByteArray> parts = v.toLatin1().split('.');
    if (v.isEmpty() || parts.size() > 4)
        return std::nullopt;
    QList<qint64> out;
    for (const QByteArray& p : parts) {
        // Nine digits always fit a qint64. Leading zeros are let through, so "2.01" reads the same
        // as "2.1".
        if (!allDigits(p) || p.size() > 9)
            return std::nullopt;
        out.append(p.toLongLong());
    }
    return out;
}

// Reads the file through the hash piece by piece. The result is empty when the file can't be
// opened or read, and that never equals a manifest's 32 bytes, so an unreadable file counts as a
// mismatch.
QByteArray sha256Of(const QString& hostFile)
{
    QFile f(hostFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f) || f.error() != QFileDevice::NoError)
        return {};
    return h.result();
}

// A small file of the site, read whole.
struct Small {
    std::optional<QByteArray> bytes;  // none when it could not be fetched
    bool missing = false;             // the site answered that it has no such file
    bool overCap = false;             // longer than any genuine file of its kind
};

Small fetchSmall(const QString& address, const QString& hostFile, const Exchange::Timing& timing)
{
    files::remove(hostFile);
    const DownloadResult got =
        downloadToFile(address, hostFile, {release::kManifestCap, timing.stallMs, timing.totalMs});
    Small out;
    out.missing = !got.ok && (got.status == 404 || got.status == 410);
    out.overCap = !got.ok && got.overCap;
    if (got.ok) {
        QFile f(hostFile);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            if (f.error() == QFileDevice::NoError)
                out.bytes = bytes;
        }
    }
    files::remove(hostFile);
    return out;
}

}  // namespace

// The counterpart of readManifest(). It checks nothing itself: an empty name or a hash of another
// length is written out and only refused on reading.
QByteArray manifestText(const ReleaseManifest& m)
{
    return kManifestHead + "\nfile=" + m.file.toUtf8() + "\nversion=" + m.version.toUtf8() +
           "\nsize=" + QByteArray::number(m.size) + "\nsha256=" + m.sha256.toHex() + '\n';
}

std::optional<ReleaseManifest> readManifest(const QByteArray& text)
{
    // The closing line feed is required, so text cut off within its last line is refused; split()
    // then leaves one empty piece at the end, which is dropped. Carriage returns are refused, so a
    // file with Windows line ends does not pass.
    if (!text.endsWith('\n') || text.contains('\r') || text.contains('\0'))
        return std::nullopt;
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast();  // after the last line feed
    if (lines.value(0) != kManifestHead)
        return std::nullopt;
    QHash<QByteArray, QByteArray> values;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype eq = lines[i].indexOf('=');
        // Refuses a line without "=" and one with an empty key. The split is at the first "=", so
        // a value may hold more of them.
        if (eq <= 0)
            return std::nullopt;
        const QByteArray key = lines[i].left(eq);
        if (values.contains(key))
            return std::nullopt;
        values.insert(key, lines[i].mid(eq + 1));
    }
    const QList<QByteArray> keys = {"file", "version", "size", "sha256"};
    // Repeated keys were refused above, so four entries that include all four names are exactly
    // these and nothing else. Their order in the text is free.
    if (values.size() != keys.size())
        return std::nullopt;
    for (const QByteArray& k : keys)
        if (!values.contains(k))
            return std::nullopt;

    ReleaseManifest m;
    m.file = QString::fromUtf8(values["file"]);
    m.version = QString::fromLatin1(values["version"]);
    const QByteArray size = values["size"];
    const QByteArray hash = values["sha256"];
    if (m.file.isEmpty() || !versionParts(m.version))
        return std::nullopt;
    // Fifteen digits stay well inside a qint64. A leading zero is refused, "0" alone excepted, so
    // each size has one spelling and turning the number back into text in checkedManifest() gives
    // the same digits.
    if (!allDigits(size) || size.size() > 15 || (size.size() > 1 && size.startsWith('0')))
        return std::nullopt;
    m.size = size.toLongLong();
    // fromHex() skips characters that are no hexadecimal digits instead of failing. Turning the
    // bytes back into text exposes that: with a "g" among the 64 characters the result no longer
    // matches. The lower-case test refuses capitals.
    if (hash.size() != 64 || hash.toLower() != hash || QByteArray::fromHex(hash).toHex() != hash)
        return std::nullopt;
    m.sha256 = QByteArray::fromHex(hash);
    return m;
}

std::optional<int> compareVersions(const QString& a, const QString& b)
{
    const auto pa = versionParts(a);
    const auto pb = versionParts(b);
    if (!pa || !pb)
        return std::nullopt;
    // Parts are compared as numbers from the left, and the first difference decides: "2.10" is
    // above "2.9", as 10 > 9. Missing parts read as 0, so "2.0" equals "2" and is below "2.0.1".
    for (qsizetype i = 0; i < qMax(pa->size(), pb->size()); ++i) {
        const qint64 x = pa->value(i, 0);
        const qint64 y = pb->value(i, 0);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

QString programVersion()
{
    return QStringLiteral(ZEP_VERSION);
}

bool packagedProgram()
{
    // The path is empty until the application object exists, which would read as not packaged.
    // UpdateExchange calls this when it is constructed, so the application object must come first.
    const QString app = QCoreApplication::applicationFilePath();
    return !app.isEmpty() && QFileInfo::exists(QFileInfo(app).absolutePath() + QStringLiteral("/packaged"));
}

QByteArray publicKeyFromText(const QString& text)
{
    const QByteArray t = text.trimmed().toLatin1();
    // The two forms can't be confused: 64 hexadecimal digits are also valid base64, but would
    // decode to 48 bytes and not 32. Text of that length with another character in it falls
    // through to the base64 test, where its length fails it.
    if (t.size() == 2 * crypto_sign_PUBLICKEYBYTES) {
        bool hex = true;
        for (char c : t)
            hex = hex && std::isxdigit(static_cast<unsigned char>(c));
        if (hex)
            return QByteArray::fromHex(t);
    }
    // With this option a stray character is an error; by default it would be skipped and a damaged
    // key could still decode.
    const auto b64 = QByteArray::fromBase64Encoding(t, QByteArray::AbortOnBase64DecodingErrors);
    if (b64 && b64.decoded.size() == crypto_sign_PUBLICKEYBYTES)
        return b64.decoded;
    return {};
}

bool signatureValid(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey)
{
    // The verify call below takes bare pointers and reads fixed lengths from them, so a shorter
    // array would be read past its end.
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    // May be repeated: libsodium returns 1 when it is already set up, and only a negative value is
    // a failure.
    if (sodium_init() < 0)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

UpdateExchange::UpdateExchange(Context& context, Exchange& exchange, Surface& surface)
    : ctx_(context), ex_(exchange), surface_(surface)
{}

void UpdateExchange::pageArrived(const QString& title)
{
    // This class sets updateRunning and never clears it, so after a failed or refused update a
    // later title does not start another by itself.
    if (ex_.recordsMergeStarted || ex_.updateRunning)
        return;
    if (title.size() < 5 || !title.startsWith(QLatin1String("KODX")))
        return;
    // "KODX1234" leaves "1234"; the length test above makes sure at least one character follows
    // the prefix.
    const QString sizeText = title.mid(4);
    const QString installed = ctx_.host(fixed::kProgramFile);
    if (installed.isEmpty() || !files::exists(installed))
        return;
    // Compared as text, so "01234" does not match an installed file of 1234 bytes.
    if (QString::number(files::size(installed)) == sizeText)
        return;  // up to date
    // No file can ever have a size that is not a number: nothing to fetch.
    const std::optional<qint64> size = wholeNumber(sizeText);
    if (!size)
        return;
    // Nobody to trust, nothing to fetch: without the key no byte of a release
    // is asked for, and the records merge may still run in this run.
    const QByteArray key = publicKeyFromText(ctx_.installSettings.value(kUpdateKeySetting));
    if (key.isEmpty()) {
        qWarning("update: the setting %s holds no public key; the new release is not fetched",
                 qPrintable(kUpdateKeySetting));
        return;
    }

    if (packaged) {
        // The package manager replaces this program: a newer release, as the
        // federation signed it, is only told of. Nothing else changes, and the
        // records merge still runs.
        const Checked checked = checkedManifest(key, sizeText);
        // No order when the manifest failed a check or could not be fetched. For a packaged
        // program both cases pass without a message, and so does a release of the same version.
        const std::optional<int> order =
            checked.manifest ? compareVersions(checked.manifest->version, installedVersion) : std::nullopt;
        if (order && *order > 0)
            ctx_.prompts.plain(texts::kUpdatePackaged.arg(checked.manifest->version));
        return;
    }

    // Set before the prompts and transfers below, so a title that arrives during them is turned
    // away at the top.
    ex_.updateRunning = true;
    surface_.setEnterButton(kWaitingLook);
    ctx_.prompts.plain(texts::kUpdateAnnounce);
    surface_.setAnimation(true);

    // A file announced above the program's bound is not asked for: it fails as a transfer would.
    if (*size > ex_.caps.programFile) {
        transferFailed();
        return;
    }
    // Ends in one of three ways: a manifest, a refusal text or transferFailed. A failed transfer
    // and a refused release give the user different messages, so they are told apart here.
    const Checked checked = checkedManifest(key, sizeText);
    if (checked.transferFailed) {
        transferFailed();
        return;
    }
    if (!checked.manifest) {
        refused(checked.refusal);
        return;
    }
    const ReleaseManifest& m = *checked.manifest;

    const QString newFile = ctx_.host(kNewProgram);
    files::remove(newFile);
    // The signed size is handed over as the limit of the download, not the one the page's title
    // announced, though checkedManifest() has found the two equal.
    const DownloadResult got = downloadToFile(pageAddress(ctx_.federationSite(), release::kProgram), newFile,
                                              {m.size, ex_.timing.stallMs, ex_.timing.totalMs});
    if (!got.ok) {
        files::remove(newFile);
        transferFailed();
        return;
    }
    ctx_.prompts.plain(texts::kUpdateDownloaded);
    pause(ex_.timing.settleMs);

    // The installed program and its fallback stay as they were until the
    // new file has passed every check.
    QString refusal;
    // The order of this chain matters: the size is the cheap test, the hash reads the whole file,
    // and install() runs only when both have passed, as it is the step that changes the installed
    // program.
    if (!files::exists(newFile) || files::size(newFile) != m.size)
        refusal = texts::kRefusedSize;
    else if (sha256Of(newFile) != m.sha256)
        refusal = texts::kRefusedContent;
    else if (!install(newFile))
        refusal = texts::kRefusedInstall;
    if (!refusal.isEmpty()) {
        files::remove(newFile);
        refused(refusal);
        return;
    }

    // Tells that the animation file was missing before the attempt to fetch it, not that the fetch
    // worked. It only decides which closing messages are shown.
    const bool fetched = !files::exists(ctx_.host(fixed::kAnimationFile));
    if (fetched) {
        ctx_.prompts.plain(texts::kUpdateDone);
        fetchAnimation();
    }
    surface_.setAnimation(false);
    ctx_.prompts.plain(fetched ? texts::kUpdateLoginAgain : texts::kUpdateDoneLoginAgain);
    // Comes last, after the user has read the final message: the running process is still the old
    // program, and only a new start loads the new file.
    surface_.endProgram();
}

UpdateExchange::Checked UpdateExchange::checkedManifest(const QByteArray& key, const QString& sizeText)
{
    Checked out;
    const QString site = ctx_.federationSite();
    // A site that answers that it has no manifest or signature, or sends one
    // longer than any genuine one, offers a release that cannot be checked:
    // it is refused and the user told why. Only a transfer that fails is a
    // failed download.
    auto unfetched = [&out](const Small& got, const QString& missing, const QString& overCap) {
        if (got.missing)
            out.refusal = missing;
        else if (got.overCap)
            out.refusal = overCap;
        else
            out.transferFailed = true;
    };
    const Small text = fetchSmall(pageAddress(site, release::kManifest), ctx_.host(kNewManifest), ex_.timing);
    if (!text.bytes) {
        unfetched(text, texts::kRefusedNoManifest, texts::kRefusedManifest);
        return out;
    }
    const Small signature =
        fetchSmall(pageAddress(site, release::kManifestSignature), ctx_.host(kNewManifestSignature), ex_.timing);
    if (!signature.bytes) {
        unfetched(signature, texts::kRefusedNoSignature, texts::kRefusedSignature);
        return out;
    }
    if (!signatureValid(*text.bytes, *signature.bytes, key)) {
        out.refusal = texts::kRefusedSignature;
        return out;
    }
    const std::optional<ReleaseManifest> m = readManifest(*text.bytes);
    if (!m || m->file.compare(release::kProgramName, Qt::CaseInsensitive) != 0) {
        out.refusal = texts::kRefusedManifest;
        return out;
    }
    // The page and the signed manifest must speak of the same file.
    if (QString::number(m->size) != sizeText) {
        out.refusal = texts::kRefusedSize;
        return out;
    }
    const std::optional<int> order = compareVersions(m->version, installedVersion);
    if (!order || *order < 0) {
        out.refusal = texts::kRefusedOlder.arg(m->version, installedVersion);
        return out;
    }
    out.manifest = m;
    return out;
}

void UpdateExchange::refused(const QString& reason)
{
    surface_.setAnimation(false);
    ctx_.prompts.warning(texts::kUpdateRefused.arg(reason));
}

void UpdateExchange::transferFailed()
{
    ctx_.prompts.plain(texts::kUpdateDownloadFailed);
    surface_.setAnimation(false);
}

bool UpdateExchange::install(const QString& newFile)
{
    const QString installed = ctx_.host(fixed::kProgramFile);
    const QString previous = ctx_.host(fixed::kPreviousProgramFile);
    if (installed.isEmpty() || previous.isEmpty())
        return false;
    // Windows can refuse to replace a file marked read-only, and both names are the target of a
    // rename below.
    files::clearReadOnly(installed);
    files::clearReadOnly(previous);

    // The installed file becomes ZEP1.EXE: a second name for the same file,
    // put in place by one rename, so ZEP1.EXE is whole at every moment.
    const QString previousTemp = previous + QStringLiteral(".tmp");
    // A leftover from an interrupted run would make both the link and the copy fail, as neither
    // overwrites an existing file.
    files::remove(previousTemp);
    std::error_code ec;
    std::filesystem::create_hard_link(fsPath(installed), fsPath(previousTemp), ec);
    // Not every file system has hard links; a full copy then does the same job. The link's error
    // no longer matters after that, and the rename below sets ec anew.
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
    // Only the name moves; nothing is written into the old file. That matters because ZEP1.EXE may
    // be a hard link to it and would change along with it. If the rename fails, the installed
    // program keeps its name and the caller deletes the new file.
    std::filesystem::rename(fsPath(newFile), fsPath(installed), ec);
    return !ec;
}

void UpdateExchange::fetchAnimation()
{
    const QString file = ctx_.host(fixed::kAnimationFile);
    const DownloadResult got = downloadToFile(pageAddress(ctx_.federationSite(), release::kAnimation), file,
                                              {kAnimationCap, ex_.timing.stallMs, ex_.timing.totalMs});
    // A failure is not reported. Whatever arrived is removed, because pageArrived() only tests
    // whether the file exists, and a partial one would keep the next update from fetching it
    // again.
    if (!got.ok)
        files::remove(file);
}

}  // namespace zep::web
