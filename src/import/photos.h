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

}  // namespace zep::import
