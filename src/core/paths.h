#pragma once

#include <QChar>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace zep {

class Settings;

// The program's fixed places, written as the program names them. Rules that
// look at paths work on these logical paths; toHost() turns one into a file of
// this machine.
namespace fixed {
inline const QString kProgramFolder = QStringLiteral("C:\\CO\\TRN_PROG\\");
inline const QString kProgramFile = QStringLiteral("C:\\CO\\TRN_PROG\\ZEP.EXE");
inline const QString kPreviousProgramFile = QStringLiteral("C:\\CO\\TRN_PROG\\ZEP1.EXE");
inline const QString kClubDatabase = QStringLiteral("C:\\CO\\TRN_PROG\\PLT.MDB");
inline const QString kRecordsFile = QStringLiteral("C:\\CO\\TRN_PROG\\PLTF.MDB");
inline const QString kCompanionDatabase = QStringLiteral("C:\\CO\\TRN_PROG\\Vio.MDB");
inline const QString kAnimationFile = QStringLiteral("C:\\CO\\TRN_PROG\\copy.avi");
}  // namespace fixed

// Drive letters and the host folders they stand for. On this platform C is the
// program's own root; other letters come from the settings and from mounted
// removable volumes.
class Volumes {
public:
    void set(QChar letter, const QString& hostFolder);
    void remove(QChar letter);
    QString root(QChar letter) const;  // empty when the letter is not known
    QList<QChar> letters() const;      // in alphabetical order, upper case
    bool has(QChar letter) const { return !root(letter).isEmpty(); }

    // C from the given root; letters from the user settings (group "volumes",
    // key = letter, value = host folder); then every mounted removable volume
    // gets the next free letter from D on. The start passes the removable
    // volumes it had read on another thread meanwhile; later refreshes read
    // the system's again.
    static Volumes discover(const QString& cRoot, const Settings& userSettings,
                            const std::optional<QStringList>& removableNow = std::nullopt);

    // The host folders of the removable volumes mounted now, as a source of
    // the table. discover() takes the system's; a table without one has none.
    using RemovableSource = std::function<QStringList()>;
    void setRemovableSource(RemovableSource source);
    // Reads the removable volumes again (a stick plugged in or pulled out
    // since): letters given to volumes that are gone are dropped, new volumes
    // get the next free letter from D on. Letters set otherwise stay.
    void refreshRemovable();
    // The same with the mount points already read (systemRemovableMounts()).
    void refreshRemovable(const QStringList& mounts);

    // The mount points of the removable volumes (removableMount()), below the
    // given sysfs root.
    static QStringList systemRemovableMounts(const QString& sysRoot = QStringLiteral("/sys"));
    // Whether a device ("/dev/sdb1") is, or is a partition of, a disk flagged
    // removable (sysfs: block/<disk>/removable) or attached by USB (its sysfs
    // device lies below a USB port: sticks and card readers that do not flag
    // themselves removable).
    static bool removableDevice(const QString& device, const QString& sysRoot = QStringLiteral("/sys"));
    // A volume the user plugged in: a removable device, or one the desktop
    // mounted below /media or /run/media (where it puts every stick).
    static bool removableMount(const QString& device, const QString& rootPath,
                               const QString& sysRoot = QStringLiteral("/sys"));

    // The default C root: $ZEP_ROOT when set, else below the user's data folder.
    static QString defaultCRoot();

private:
    QMap<QChar, QString> roots_;
    QSet<QChar> removable_;  // the letters refreshRemovable() gave
    RemovableSource source_;
};

// The drive letter of a logical path ("C:\..." gives C), or a null char.
QChar driveLetter(const QString& logical);

// Joins a folder (ending in a backslash or not) and a name with one backslash.
QString joinLogical(const QString& folder, const QString& name);

// The host path of a logical path: the drive letter selects the volume, the
// rest is joined below it, each component matched without regard to case as
// Windows does (an existing entry's own spelling is used). Forward slashes are
// taken as separators too. Empty when the letter is unknown or a component is
// "..".
QString toHost(const QString& logical, const Volumes& volumes);

// The case-blind lookup remembers what a folder holds, so that looking up a
// name that is not there (a new photo in a folder of thousands) does not read
// the whole folder again: a folder is read again only when it changed since
// (its modification time moved). What the program writes or removes itself
// is noted here, so that its own writes keep the remembered folder valid.
void noteWritten(const QString& hostPath);
void noteRemoved(const QString& hostPath);
// How often a folder was read whole by the lookup (for tests and benchmarks).
qint64 folderReadings();
// How long a folder that changed is still taken as remembered (one second;
// tests set it).
void setFolderRecheck(std::chrono::milliseconds interval);

// The logical path of a host path below one of the volumes, or empty.
QString toLogical(const QString& hostPath, const Volumes& volumes);

// The folder of the side files (photos, packages, backups) for a database path:
// "C:\CO\TRN_PROG\" for a path shorter than two characters or one on drive C
// (compared case-sensitively), else the letter followed by ":\TRN_PROG\".
QString dataFolder(const QString& databasePath);

}  // namespace zep
