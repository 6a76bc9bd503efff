#include "core/paths.h"

#include "core/settings.h"

#include <QDir>
#include <QFile>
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

Volumes Volumes::discover(const QString& cRoot, const Settings& userSettings,
                          const std::optional<QStringList>& removableNow)
{
    Volumes v;
    v.set(u'C', cRoot);
    for (const QString& key : userSettings.keys(QStringLiteral("volumes"))) {
        if (key.size() == 1 && key[0].isLetter())
            v.set(key[0], userSettings.value(QStringLiteral("volumes/") + key));
    }
    v.setRemovableSource([] { return systemRemovableMounts(); });
    if (removableNow)
        v.refreshRemovable(*removableNow);
    else
        v.refreshRemovable();
    return v;
}

void Volumes::setRemovableSource(RemovableSource source)
{
    source_ = std::move(source);
}

void Volumes::refreshRemovable()
{
    if (source_)
        refreshRemovable(source_());
}

void Volumes::refreshRemovable(const QStringList& mounts)
{
    for (QChar l : std::as_const(removable_))
        roots_.remove(l);
    removable_.clear();
    char16_t next = u'D';
    for (const QString& root : mounts) {
        bool known = false;
        for (QChar l : letters())
            known = known || QDir::cleanPath(this->root(l)) == QDir::cleanPath(root);
        if (known)
            continue;
        while (next <= u'Z' && has(QChar(next)))
            ++next;
        if (next > u'Z')
            break;
        set(QChar(next), root);
        removable_.insert(QChar(next));
    }
}

bool Volumes::removableDevice(const QString& device, const QString& sysRoot)
{
    if (!device.startsWith(QLatin1String("/dev/")))
        return false;
    const QString name = QFileInfo(device).fileName();
    const QDir block(sysRoot + QStringLiteral("/block"));
    auto flagged = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == "1";
    };
    if (QFileInfo::exists(block.filePath(name + QStringLiteral("/removable"))))
        return flagged(block.filePath(name + QStringLiteral("/removable")));
    // A partition is a folder of its disk.
    for (const QString& disk : block.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFileInfo(block.filePath(disk + u'/' + name)).isDir())
            return flagged(block.filePath(disk + QStringLiteral("/removable")));
    return false;
}

QStringList Volumes::systemRemovableMounts(const QString& sysRoot)
{
    QStringList out;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        if (!s.isValid() || !s.isReady())
            continue;
        if (removableDevice(QString::fromLocal8Bit(s.device()), sysRoot))
            out.append(s.rootPath());
    }
    return out;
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
