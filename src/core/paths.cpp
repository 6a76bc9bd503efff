#include "core/paths.h"

#include "core/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

namespace zep {

void Volumes::set(QChar letter, const QString& hostFolder)
{
    roots_[letter.toUpper()] = QDir::cleanPath(hostFolder);
}

void Volumes::remove(QChar letter)
{
    roots_.remove(letter.toUpper());
}

QString Volumes::root(QChar letter) const
{
    return roots_.value(letter.toUpper());
}

QList<QChar> Volumes::letters() const
{
    return roots_.keys();
}

QString Volumes::defaultCRoot()
{
    const QString env = qEnvironmentVariable("ZEP_ROOT");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/zep/C");
}

Volumes Volumes::discover(const QString& cRoot, const Settings& userSettings)
{
    Volumes v;
    v.set(u'C', cRoot);
    for (const QString& key : userSettings.keys(QStringLiteral("volumes"))) {
        if (key.size() == 1 && key[0].isLetter())
            v.set(key[0], userSettings.value(QStringLiteral("volumes/") + key));
    }
    char16_t next = u'D';
    const auto mounted = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& s : mounted) {
        if (!s.isValid() || !s.isReady())
            continue;
        const QString root = s.rootPath();
        const bool removable = root.startsWith(QStringLiteral("/media/")) ||
                               root.startsWith(QStringLiteral("/run/media/")) ||
                               root.startsWith(QStringLiteral("/mnt/"));
        if (!removable)
            continue;
        bool known = false;
        for (QChar l : v.letters())
            known = known || QDir::cleanPath(v.root(l)) == QDir::cleanPath(root);
        if (known)
            continue;
        while (next <= u'Z' && v.has(QChar(next)))
            ++next;
        if (next > u'Z')
            break;
        v.set(QChar(next), root);
    }
    return v;
}

QChar driveLetter(const QString& logical)
{
    if (logical.size() >= 2 && logical[1] == u':' && logical[0].isLetter())
        return logical[0].toUpper();
    return QChar();
}

QString joinLogical(const QString& folder, const QString& name)
{
    if (folder.endsWith(u'\\') || folder.endsWith(u'/'))
        return folder + name;
    return folder + u'\\' + name;
}

QString toHost(const QString& logical, const Volumes& volumes)
{
    const QChar letter = driveLetter(logical);
    if (letter.isNull())
        return {};
    const QString root = volumes.root(letter);
    if (root.isEmpty())
        return {};
    QString rest = logical.mid(2);
    rest.replace(u'/', u'\\');
    const QStringList parts = rest.split(u'\\', Qt::SkipEmptyParts);
    QString host = root;
    for (const QString& part : parts) {
        if (part == QStringLiteral(".."))
            return {};
        if (part == QStringLiteral("."))
            continue;
        QString name = part;
        const QDir dir(host);
        if (!QFileInfo::exists(host + u'/' + part) && dir.exists()) {
            const QStringList entries =
                dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString& e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    name = e;
                    break;
                }
            }
        }
        host += u'/' + name;
    }
    if (parts.isEmpty() || rest.endsWith(u'\\'))
        host += u'/';
    return host;
}

QString toLogical(const QString& hostPath, const Volumes& volumes)
{
    const QString clean = QDir::cleanPath(QFileInfo(hostPath).absoluteFilePath());
    for (QChar l : volumes.letters()) {
        const QString root = QDir::cleanPath(volumes.root(l));
        if (clean == root)
            return QString(l) + QStringLiteral(":\\");
        if (clean.startsWith(root + u'/')) {
            QString rest = clean.mid(root.size() + 1);
            rest.replace(u'/', u'\\');
            return QString(l) + QStringLiteral(":\\") + rest;
        }
    }
    return {};
}

QString dataFolder(const QString& databasePath)
{
    if (databasePath.size() < 2)
        return fixed::kProgramFolder;
    const QChar first = databasePath[0];
    if (first != u'C')
        return QString(first) + QStringLiteral(":\\TRN_PROG\\");
    return fixed::kProgramFolder;
}

}  // namespace zep
