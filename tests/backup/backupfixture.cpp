/*
 * Sets up program folders and extra drives for the backup tests and runs a backup to its end.
 */
#include "backupfixture.h"

#include "data/rows.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace zep::test {

BackupFolder::BackupFolder()
{
    pf.edition().regionMode = false;
    club = &pf.createClubDatabase();
}

QString BackupFolder::onDrive(QChar letter, const QString& name) const
{
    return pf.drive(letter) + u'/' + name;
}

QString BackupFolder::addDrive(QChar letter)
{
    const QString root = extra.path() + u'/' + letter;
    QDir().mkpath(root);
    pf.volumes().set(letter, root);
    return root;
}

bool runBackup(backup::Backup& b)
{
    // Connected before save, so a finish signalled early is not missed; an archiver still busy
    // after 30 seconds counts as failure.
    QSignalSpy done(&b, &backup::Backup::finished);
    b.save();
    if (b.busy() && !done.wait(30000))
        return false;
    return b.archiveWritten();
}

}  // namespace zep::test
