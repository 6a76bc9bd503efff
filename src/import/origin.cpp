/*
 * Looks for a contradiction between the places where a package names its club, and returns the
 * first one found as a text to show, or an empty text. Numbers from file names are compared with
 * the identity key inside the package, while the federation numbers, from the link row and the
 * inbox folder, are compared with the office's key. The two kinds of number are not
 * interchangeable. Nothing is kept between calls, and only the inbox check touches the file
 * system.
 */
#include "import/origin.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace zep::import {

namespace {

// The number in a package's file name: BG<n>.mdb, F<n>.zip (F<n>_2.zip for
// a second upload of the same name); nothing for a name without one.
std::optional<qint64> nameNumber(const QString& fileName, const QString& pattern)
{
    // The pattern must hold the number in its first capture group. Anchors in the caller's pattern
    // make the whole name count, so "BG200 copy.mdb" yields nothing.
    const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = m.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Nine digits at most cannot overflow, and leading zeros are dropped: " 0042 " gives 42. "+42" or
// "4a" give nothing, which the callers take as a mismatch.
std::optional<qint64> keyNumber(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text.trimmed()).hasMatch())
        return std::nullopt;
    return text.trimmed().toLongLong();
}

// Pads to at least four digits, for display only: 42 becomes "0042", 12345 stays whole.
QString federationKeyText(qint64 key)
{
    return QString::number(key).rightJustified(4, u'0');
}

// The club folder of the inbox the file lies in: inbox/<key>/<period>/<file>.
std::optional<QString> inboxClubFolder(const QString& inboxRoot, const QString& chosen)
{
    if (inboxRoot.isEmpty())
        return std::nullopt;
    // Both paths are resolved first, so links and ".." cannot make them differ in spelling. A path
    // that does not exist resolves to an empty text.
    const QString root = QFileInfo(inboxRoot).canonicalFilePath();
    const QString file = QFileInfo(QFileInfo(chosen).absolutePath()).canonicalFilePath();
    // The added slash keeps a sibling such as "inbox2" from counting as inside "inbox".
    if (root.isEmpty() || file.isEmpty() || !file.startsWith(root + u'/'))
        return std::nullopt;
    // For inbox/0042/2024/F7.zip the rest is "0042/2024" and the result "0042". A file lying
    // directly in inbox/0042 has one part and names no club.
    const QStringList parts = file.mid(root.size() + 1).split(u'/');
    if (parts.size() < 2)
        return std::nullopt;
    return parts.first();
}

QString notDone()
{
    return QStringLiteral("\rPaket başka bir kulübe ait olabilir; aktarma yapılmadı ...!");
}

}  // namespace

QString originRefusal(const PackageOrigin& origin, qint64 officeClubKey, const QString& clubName, const QString& region)
{
    // The texts go into each message through a single arg() call, so a "%1" inside a club name is
    // not replaced in turn.
    const QString club = clubName + QStringLiteral(" / ") + region;
    const QString own = QString::number(origin.identityKey);
    if (const auto n = nameNumber(origin.databaseName, QStringLiteral("^BG([0-9]{1,9})\\.mdb$"));
        n && *n != origin.identityKey)
        return QStringLiteral(
                   "Paketin dosya adındaki kulüp numarası (%1) paketteki kulübün (%2) numarası (%3) "
                   "ile uyuşmamaktadır ...!")
                   .arg(origin.databaseName, club, own) +
               notDone();
    // With identity key 200, F200_2.zip passes and F201.zip is refused.
    if (origin.fromArchive)
        if (const auto n = nameNumber(QFileInfo(origin.chosenFile).fileName(),
                                      QStringLiteral("^F([0-9]{1,9})(_[0-9]{1,3})?\\.zip$"));
            n && *n != origin.identityKey)
            return QStringLiteral(
                       "Arşivin adındaki kulüp numarası (%1) paketteki kulübün (%2) numarası (%3) "
                       "ile uyuşmamaktadır ...!")
                       .arg(QFileInfo(origin.chosenFile).fileName(), club, own) +
                   notDone();
    // Blank means the row names no club, but a value that is not a number is refused, unlike a
    // file name without one.
    if (!origin.federationKey.trimmed().isEmpty()) {
        const auto key = keyNumber(origin.federationKey);
        if (!key || *key != officeClubKey)
            return QStringLiteral(
                       "Paketteki federasyon kulüp numarası (%1), sistemde %2 kulübünün numarası (%3) "
                       "ile uyuşmamaktadır ...!")
                       .arg(origin.federationKey.trimmed(), club, federationKeyText(officeClubKey)) +
                   notDone();
    }
    if (const auto folder = inboxClubFolder(origin.inboxRoot, origin.chosenFile)) {
        const auto key = keyNumber(*folder);
        if (!key || *key != officeClubKey)
            return QStringLiteral(
                       "Paket federasyon sitesine başka bir kulübün klasörüne (%1) gönderilmiştir; "
                       "paketteki kulüp %2 (%3) ...!")
                       .arg(*folder, club, federationKeyText(officeClubKey)) +
                   notDone();
    }
    return {};
}

}  // namespace zep::import
