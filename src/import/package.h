#pragma once

#include "data/archive.h"

#include <QString>
#include <memory>

class QTemporaryFile;

namespace zep::import {

class PhotoSource;

// The package a run imports, as the office chose it: the database copy
// BG<key>.mdb with its photos beside it, or the archive F<key>.zip as the
// club sent it. Nothing is read from the chosen file more than once and
// nothing is written beside it: the database is copied once into a private
// working file (in the system's temporary folder) whose bytes are the ones
// checked, copied into the result copy and read; the photos are read when a
// candidate needs one. An archive gets a staging folder of its own beside it
// for what the run writes (the result copy and the status list), so that
// nothing of the club's files lies around there, even after a kill.
class Package {
public:
    ~Package();
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    // The chosen file; null, with the message to show, when it cannot be
    // taken (no such file, an archive that fails its checks, not one
    // database in it, a file too large).
    static std::unique_ptr<Package> open(const QString& chosenHost, const archive::Limits& limits, QString* message);

    // The chosen file (the database or the archive), absolute.
    const QString& chosen() const { return chosen_; }
    bool fromArchive() const { return fromArchive_; }
    // The database's own name ("BG200.mdb"), as named in the folder or the archive.
    const QString& databaseName() const { return databaseName_; }
    // The private copy of the database (gone with this object, or once
    // dropped: the run drops it as soon as it has read what it needs).
    const QString& workingCopy() const { return working_; }
    void dropWorkingCopy();
    // What names the package whatever folder or archive it came in: the hash
    // of the database's bytes.
    const QString& identity() const { return identity_; }

    // Where the run writes: the chosen database's folder, or for an archive
    // a new folder beside it, made by makeFolder().
    QString folder() const { return folder_; }
    bool makeFolder(QString* message);
    // The folder was made by this run (an archive's).
    bool folderMade() const { return folderMade_; }

    PhotoSource& photos() { return *photos_; }

private:
    Package() = default;
    bool copyDatabase(const QString& sourceHost, qint64 maxBytes, QString* message);
    bool extractDatabase(archive::Reader& reader, const archive::EntryInfo& entry, QString* message);
    bool finishWorkingCopy(QString* message);

    QString chosen_;
    bool fromArchive_ = false;
    QString databaseName_;
    QString working_;
    std::unique_ptr<QTemporaryFile> workingFile_;
    QString identity_;
    QString folder_;
    bool folderMade_ = false;
    std::unique_ptr<PhotoSource> photos_;
};

}  // namespace zep::import
