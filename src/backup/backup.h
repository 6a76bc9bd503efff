#pragma once

#include "backup/restore.h"
#include "core/context.h"
#include "data/archive.h"
#include "data/db.h"

#include <QList>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QThread;

namespace zep::backup {

enum class Tone { Black, Red, Green };

// The logic of the backup window "Yedekleme": copies the club database into
// the backup folder and packs the copy as Vud.zip on the chosen drive, keeping
// the previous archive as Vud_1.zip and the previous copy as Backup_1.mdb.
// One backup per opening of the window. The archive is written by the built-in
// archiver on a thread of its own, so the window keeps painting; finished()
// tells when it has ended, with the archive or without it.
class Backup : public QObject {
    Q_OBJECT
public:
    // The shared connection may not exist yet when the window is created at
    // start-up (the login opens it), so it can be handed in as a getter.
    using ClubConnection = std::function<db::Connection*()>;

    // Works out the backup folder once, now: before the login region mode is
    // off, so it follows the per-user database setting.
    Backup(Context& ctx, db::Connection& club, QObject* parent = nullptr);
    Backup(Context& ctx, ClubConnection club, QObject* parent = nullptr);
    ~Backup() override;

    // The backup folder (logical, ending in a backslash), fixed at creation.
    const QString& backupFolder() const { return folder_; }

    // The opening step, each time the window is shown.
    void open();

    // The drive list as of the last opening, in order, upper case.
    const QList<QChar>& drives() const { return drives_; }
    // How the list shows a drive: "A:".
    static QString driveName(QChar letter);
    // A file's size as the result line gives it: "512 bayt", "1,5 KB",
    // "12,4 MB" (1024 a step, as the file managers count).
    static QString sizeText(qint64 bytes);
    // The same with the folder the drive stands for on this machine:
    // "E:   /media/ali/KINGSTON".
    QString driveCaption(QChar letter) const;
    // "Klasör Seç ...": a folder the user picks becomes a drive of the list
    // (the last free letter from Z down) and the chosen drive; it is offered
    // at every opening after. False when no folder was chosen.
    bool chooseFolder();
    // A letter of the list, or a null char for none.
    void chooseDrive(QChar letter);
    QChar drive() const { return drive_; }

    // "Kaydet".
    void save();
    // The whole backups of the chosen drive, newest first, with their times
    // (Restore::backupsOnDrive), as of the last choice of a drive or backup.
    const QList<Restore::OnDrive>& backups() const { return backups_; }
    // How the list shows one: "Vud_1.zip (20.12.2026 14:05)".
    static QString backupText(const Restore::OnDrive& b);
    int chosenBackup() const { return chosenBackup_; }
    void chooseBackup(int index);

    // "Geri Yükle": the chosen backup of the drive (the newest unless another
    // was chosen) is checked, shown for a confirmation and written into the
    // club database; a refusal or a failure leaves the current one in use.
    // True when a backup was restored.
    bool restore();

    // Closing, any way. False when this close is refused so that the user
    // reads the failure texts; the next close goes through.
    bool requestClose();

    const QString& status() const { return status_; }
    Tone statusTone() const { return statusTone_; }
    const QString& instruction() const { return instruction_; }
    // After a backup that was written and checked, where it stands, its size
    // and that it was checked; empty otherwise.
    const QString& resultLine() const { return resultLine_; }
    Tone instructionTone() const { return instructionTone_; }
    // "Kaydet" and the drive list.
    bool controlsEnabled() const { return controlsEnabled_; }
    bool animationRunning() const { return animationRunning_; }
    bool backupStarted() const { return backupStarted_; }
    bool closeCheckArmed() const { return closeCheckArmed_; }
    // The archiver is still writing.
    bool busy() const { return worker_ != nullptr; }
    // This opening's archive was written whole and is on the drive.
    bool archiveWritten() const;

    // The archive on the drive is one the backup can stand on: it opens, every
    // entry passes the checks of archives from outside, and it holds the copy
    // under its name with the copy's size.
    static bool archiveHolds(const QString& archiveHostPath, const QString& copyHostPath);

signals:
    void changed();
    // The club database was replaced by a restored backup.
    void restored();
    void finished(bool archiveWritten);

private:
    QString onDrive(const QString& name) const;
    QString inFolder(const QString& name) const;
    bool writeProbe(const QString& hostPath) const;
    enum class Copy { Made, Failed, Damaged };
    Copy takeCopy(QString& copyHostPath);
    void archiverEnded();
    void conclude(bool written);
    void waitForArchiver();
    void setStatus(const QString& text, Tone tone);
    void setInstruction(const QString& text, Tone tone);
    bool onFloppy() const { return drive_ == u'A'; }
    // The folder chosen at an earlier opening, put back in the drive list.
    void offerChosenFolder();
    QString writtenLine() const;

    Context& ctx_;
    ClubConnection club_;
    QString folder_;

    QList<QChar> drives_;
    QChar drive_;
    QString status_;
    Tone statusTone_ = Tone::Green;
    QString instruction_;
    Tone instructionTone_ = Tone::Black;
    QString resultLine_;
    bool controlsEnabled_ = false;
    bool animationRunning_ = false;
    bool backupStarted_ = false;
    bool closeCheckArmed_ = false;
    bool written_ = false;
    QString archiveHost_;  // the Vud.zip of this opening's attempt
    QString copyHost_;     // the Backup.mdb packed into it

    QList<Restore::OnDrive> backups_;
    int chosenBackup_ = -1;
    void listBackups();
    // Held from "Kaydet" until the archive is written: one backup of the
    // folder at a time, and the leftovers of one that was cut off removed.
    std::unique_ptr<QLockFile> lock_;
    void removeLeftovers();

    QThread* worker_ = nullptr;
    archive::Result result_;  // written by the worker, read after it has ended
    int opening_ = 0;         // counts openings, so a late result does not touch a newer one
    int workerOpening_ = 0;
};

}  // namespace zep::backup
