#include "core/paths.h"

#include "core/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QStorageInfo>

#include <atomic>
#include <chrono>
#include <mutex>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif
#include <unordered_map>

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
    auto removableDisk = [&](const QString& disk) {
        QFile f(block.filePath(disk + QStringLiteral("/removable")));
        if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == "1")
            return true;
        // block/<disk> links to the device's place on its bus.
        return QFileInfo(block.filePath(disk)).canonicalFilePath().contains(QLatin1String("/usb"));
    };
    if (QFileInfo::exists(block.filePath(name + QStringLiteral("/removable"))))
        return removableDisk(name);
    // A partition is a folder of its disk.
    for (const QString& disk : block.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFileInfo(block.filePath(disk + u'/' + name)).isDir())
            return removableDisk(disk);
    return false;
}

bool Volumes::removableMount(const QString& device, const QString& rootPath, const QString& sysRoot)
{
    const QString root = QDir::cleanPath(rootPath);
    for (const char* place : {"/media/", "/run/media/"})
        if (root.startsWith(QLatin1String(place)) && root.size() > int(qstrlen(place)))
            return true;
    return removableDevice(device, sysRoot);
}

QStringList Volumes::systemRemovableMounts(const QString& sysRoot)
{
    QStringList out;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        if (!s.isValid() || !s.isReady())
            continue;
        if (removableMount(QString::fromLocal8Bit(s.device()), s.rootPath(), sysRoot))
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

namespace {

// One folder's names by their case-folded form, as read (or as the program's
// own writes left them) at a modification time of the folder.
struct Listing {
    qint64 stamp = -1;     // the folder's modification time it belongs to
    qint64 checkedAt = 0;  // when it was read, on the steady clock
    bool settled = false;  // no later change can share its stamp
    QHash<QString, QString> names;
};

struct FolderCache {
    std::mutex lock;
    std::unordered_map<QString, Listing> folders;
    std::atomic<qint64> readings{0};
    std::atomic<qint64> recheckNs{1000000000};
};

FolderCache& cache()
{
    static FolderCache c;
    return c;
}

// Enough for every folder the program looks into; past it the remembered
// folders are dropped and read again when needed.
constexpr std::size_t kRememberedFolders = 256;
// A folder read in less time than a lookup of a file takes anyway is read
// again whenever it changed.
constexpr qsizetype kLargeFolder = 2000;
// A folder's modification time moves in coarse steps: a change made in the
// same step as the reading would not move it again.
constexpr qint64 kSettleNs = 100000000;

qint64 steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 wallNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The folder's modification time in nanoseconds, or -1 when it cannot be read.
qint64 folderStamp(const QString& folder)
{
#ifdef Q_OS_WIN
    const QFileInfo info(folder);
    return info.isDir() ? info.lastModified().toMSecsSinceEpoch() * 1000000 : -1;
#else
    struct stat st;
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#endif
}

// The entry of the folder whose name equals the part without regard to case;
// empty when there is none. A remembered folder is used while it did not
// change since it was read. A large one that did (the registry's journal
// comes and goes beside the photos at every save) is still used for a second
// after the reading: so it is read at most once a second however often it
// changes, and a file put there by someone else is found a second later at
// the latest.
QString caseBlindEntry(const QString& folder, const QString& part)
{
    FolderCache& c = cache();
    const QString key = QDir::cleanPath(folder);
    const qint64 stamp = folderStamp(key);
    if (stamp < 0)
        return {};
    {
        const std::lock_guard<std::mutex> guard(c.lock);
        const auto it = c.folders.find(key);
        if (it != c.folders.end()) {
            const Listing& l = it->second;
            const bool large = l.names.size() >= kLargeFolder;
            if ((l.stamp == stamp && l.settled) || (large && steadyNow() - l.checkedAt < c.recheckNs.load()))
                return l.names.value(part.toCaseFolded());
        }
    }
    Listing l;
    l.stamp = stamp;
    l.checkedAt = steadyNow();
    l.settled = wallNow() - stamp > kSettleNs;
    // In the order the folder lists them, the first spelling of a name wins.
    const QStringList entries =
        QDir(key).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        const QString folded = e.toCaseFolded();
        if (!l.names.contains(folded))
            l.names.insert(folded, e);
    }
    c.readings.fetch_add(1, std::memory_order_relaxed);
    const QString found = l.names.value(part.toCaseFolded());
    // Changed while it was read: what was read may miss it.
    if (folderStamp(key) != stamp)
        l.settled = false;
    const std::lock_guard<std::mutex> guard(c.lock);
    if (c.folders.size() >= kRememberedFolders)
        c.folders.clear();
    c.folders[key] = std::move(l);
    return found;
}

void noteChange(const QString& hostPath, bool written)
{
    const QFileInfo info(hostPath);
    const QString key = QDir::cleanPath(info.absolutePath());
    const QString name = info.fileName();
    FolderCache& c = cache();
    const std::lock_guard<std::mutex> guard(c.lock);
    const auto it = c.folders.find(key);
    if (it == c.folders.end())
        return;
    const QString folded = name.toCaseFolded();
    if (written) {
        if (!it->second.names.contains(folded))
            it->second.names.insert(folded, name);
    } else if (it->second.names.value(folded) == name) {
        it->second.names.remove(folded);
    }
    // The change is the program's own: the folder as remembered is the
    // folder as it is now (unless someone else changed it in the same step of
    // the clock, which a later change or the recheck brings in).
    it->second.stamp = folderStamp(key);
    it->second.settled = wallNow() - it->second.stamp > kSettleNs;
}

}  // namespace

void noteWritten(const QString& hostPath)
{
    noteChange(hostPath, true);
}

void noteRemoved(const QString& hostPath)
{
    noteChange(hostPath, false);
}

qint64 folderReadings()
{
    return cache().readings.load(std::memory_order_relaxed);
}

void setFolderRecheck(std::chrono::milliseconds interval)
{
    cache().recheckNs.store(std::chrono::duration_cast<std::chrono::nanoseconds>(interval).count());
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
        if (!QFileInfo::exists(host + u'/' + part)) {
            const QString found = caseBlindEntry(host, part);
            if (!found.isEmpty())
                name = found;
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
