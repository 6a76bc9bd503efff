// Where the backup can go: the drives of the list, a folder of the user's
// choice, and the line that says where it went.
#include "backup/backup.h"
#include "backup/texts.h"
#include "core/files.h"
#include "core/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace zep::backup {

namespace {

const QString kFolderSetting = QStringLiteral("backup/folder");

// The letter that stands for the folder: the one it has already, else the
// last free one from Z down (the removable volumes take theirs from D up).
QChar letterFor(Volumes& volumes, const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    for (QChar l : volumes.letters())
        if (QDir::cleanPath(volumes.root(l)) == clean)
            return l;
    for (char16_t l = u'Z'; l >= u'D'; --l)
        if (!volumes.has(QChar(l))) {
            volumes.set(QChar(l), clean);
            return QChar(l);
        }
    return QChar();
}

}  // namespace

QString Backup::sizeText(qint64 bytes)
{
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    if (bytes < 1024)
        return QStringLiteral("%1 bayt").arg(bytes);
    const char* const units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    // Four digits before the comma would read as a larger unit's number.
    while (value >= 1000.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return turkish.toString(value, 'f', 1) + u' ' + QLatin1String(units[unit]);
}

QString Backup::driveCaption(QChar letter) const
{
    const QString root = ctx_.volumes.root(letter);
    return root.isEmpty() ? driveName(letter)
                          : driveName(letter) + QStringLiteral("   ") + QDir::toNativeSeparators(root);
}

void Backup::offerChosenFolder()
{
    const QString folder = ctx_.userSettings.value(kFolderSetting);
    // A folder removed since (or on a stick pulled out) is not offered.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        letterFor(ctx_.volumes, folder);
}

bool Backup::chooseFolder()
{
    if (!controlsEnabled_)
        return false;
    FileRequest request;
    request.title = text::kChooseFolderTitle;
    request.startFolder = ctx_.userSettings.value(kFolderSetting);
    const QString folder = ctx_.prompts.folderName(request);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QChar letter = letterFor(ctx_.volumes, folder);
    if (letter.isNull())
        return false;
    ctx_.userSettings.setValue(kFolderSetting, QDir::cleanPath(folder));
    drives_ = ctx_.volumes.letters();
    drive_ = letter;
    emit changed();
    return true;
}

QString Backup::writtenLine() const
{
    return text::kWritten.arg(QDir::toNativeSeparators(archiveHost_),
                              QString(drive_) + QStringLiteral(":\\") + text::kArchive,
                              sizeText(files::size(archiveHost_)));
}

}  // namespace zep::backup
