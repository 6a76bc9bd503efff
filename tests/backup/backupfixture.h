#pragma once

#include "backup/backup.h"
#include "data/db.h"
#include "support/files.h"
#include "support/fixture.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace zep::test {

// A program folder with the demo club database, as the backup window finds it
// at start-up: region mode still off.
struct BackupFolder {
    BackupFolder();
    ProgramFolder pf;
    db::Connection* club = nullptr;

    // Host path of a file on a drive ("Vud.zip" on D).
    QString onDrive(QChar letter, const QString& name) const;
    // A further drive on a folder of its own; returns its host root.
    QString addDrive(QChar letter);
    QTemporaryDir extra;
};

// Every person row, column by column, as the file names the columns; a null
// told apart from an empty text and a zero (the engines' drivers give a null
// number differently).
QStringList personRows(db::Connection& c);

// Presses "Kaydet" and waits until the archiver has ended. True when the
// window then says the archive was written.
bool runBackup(backup::Backup& b);

}  // namespace zep::test
