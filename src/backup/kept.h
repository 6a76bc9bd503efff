#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zep::backup {

// A backup of a registry that is kept among the last few in a folder, for a
// machine that backs itself up on a timer (the federation site's office
// registry and its data folder). Each run writes
//   <name>-yyyyMMdd-HHmmss.zip       the registry's consistent copy as
//                                    Backup.mdb, the layout the restore reads
//   <name>-yyyyMMdd-HHmmss-data.zip  the data folder's files (when one is given):
//                                    the release and the uploads; what the site
//                                    makes again by itself (records/) and its
//                                    working files (names with a leading dot)
//                                    are left out; none when it holds no file
// and then removes all but the newest `keep` of each kind. A failed run
// leaves no partial archive and removes nothing.
struct KeptBackup {
    QString error;        // why the run failed; empty when it did not
    QStringList written;  // the archives this run wrote
    QStringList removed;  // the older archives it removed
    explicit operator bool() const { return error.isEmpty(); }
};

KeptBackup keepBackup(const QString& databaseHost, const QString& dataFolderHost, const QString& targetFolderHost,
                      int keep, const QDateTime& now);

}  // namespace zep::backup
