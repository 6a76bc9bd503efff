#pragma once

#include <QString>

namespace zep::backup {

// The built-in archiver: packs one file into a ZIP archive. The archive is
// written under a temporary name beside the target and only renamed to the
// target once it is complete and on disk, so a file with the target's name is
// always a whole archive. On failure the temporary file is removed and the
// target is left as it was.
struct ArchiveResult {
    bool ok = false;
    QString error;  // the archiver's or the file system's text, for the log
};

// The temporary name used for a target while it is being written.
QString partialName(const QString& targetHostPath);

ArchiveResult packFile(const QString& targetHostPath, const QString& entryName, const QString& sourceHostPath);

}  // namespace zep::backup
