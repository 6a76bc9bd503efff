#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>

namespace zep::archive {
class Reader;
}

namespace zep::import {

// A candidate's photo as the package brings it. A photo is taken only after
// its bytes were checked (see photoProblem); then exactly those bytes are
// written, so nothing that changes in the package afterwards reaches the
// photo folder.
struct PackagePhoto {
    QString name;      // the file or entry it came from ("R12.jpg"); empty when there is none
    QByteArray bytes;  // the checked photo; empty when there is none or it was refused
    QString problem;   // why it was refused, for the status list

    bool usable() const { return !bytes.isEmpty(); }
};

// Why bytes are not a photo the registry takes, or an empty text: a photo
// is smaller than the exam screen's limit and decodes as a JPEG image of a
// sane size.
QString photoProblem(const QByteArray& bytes);

// The photos of one package: R<package key>.jpg in the package folder or in
// its "Resim" folder (names compared without regard to case; the folder's own
// photos win), or the same names inside the archive the package came in.
class PhotoSource {
public:
    // A package chosen as its database file: the photos beside it.
    static std::unique_ptr<PhotoSource> inFolder(const QString& folderHost);
    // A package chosen as its archive: read from the archive when needed.
    static std::unique_ptr<PhotoSource> inArchive(std::unique_ptr<archive::Reader> reader);
    ~PhotoSource();

    PackagePhoto photo(qint64 packageKey);

private:
    PhotoSource() = default;
    QHash<QString, QString> files_;  // lower-case name -> host path, or entry name
    std::unique_ptr<archive::Reader> archive_;
};

// The registry's photo folder for one run: its names read once and then kept
// as the run writes there, so that finding a person's photo (in whatever
// letter case the folder spells it) never reads again a folder that changes
// with every commit: the registry's journals come and go beside the photos.
class PhotoFolder {
public:
    explicit PhotoFolder(const QString& hostFolder);

    // The host path of the person's photo: the name the folder holds it
    // under, else R<key>.jpg.
    QString file(qint64 key) const;
    bool has(qint64 key) const;
    // The run wrote file(key).
    void written(qint64 key);

private:
    QString folder_;
    QHash<QString, QString> names_;  // case-folded name -> the name as spelled
};

}  // namespace zep::import
