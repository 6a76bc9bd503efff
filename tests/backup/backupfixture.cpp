/*
 * Gives the backup tests a club database, extra drives, row dumps that compare as text, and a
 * backup run that blocks until its result is known.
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

QStringList personRows(db::Connection& c)
{
    QStringList out;
    for (const QSqlRecord& r : c.rows(QStringLiteral("SELECT * FROM C_MUSTERI ORDER BY Musteri_Key"))) {
        QStringList cols;
        for (int i = 0; i < r.count(); ++i)
            cols << r.fieldName(i).toLower() + u'=' + (r.isNull(i) ? QStringLiteral("<null>") : r.value(i).toString());
        out << cols.join(u'|');
    }
    return out;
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
    // Made before save() so that no early signal is missed.
    QSignalSpy done(&b, &backup::Backup::finished);
    b.save();
    // An attempt that ends inside save() leaves nothing to wait for. Otherwise the wait runs the
    // event loop that delivers the result, and 30 seconds without one counts as failure.
    if (b.busy() && !done.wait(30000))
        return false;
    return b.archiveWritten();
}

}  // namespace zep::test
