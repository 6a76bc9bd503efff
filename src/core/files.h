#pragma once

#include <QString>

// File helpers on host paths. Before a file is deleted or overwritten its
// read-only attribute is cleared (the owner gets write permission); a missing
// file is no error.
namespace zep::files {

bool exists(const QString& hostPath);
void clearReadOnly(const QString& hostPath);
// True when the file is gone afterwards (also when it was never there).
bool remove(const QString& hostPath);
// Copies src over dst, replacing dst. False when the copy failed; dst is then
// left as it was (the copy goes to a temporary name first).
bool copyOver(const QString& srcHostPath, const QString& dstHostPath);
// Renames from to to; to must not exist. False when it failed.
bool rename(const QString& fromHostPath, const QString& toHostPath);
// Writes what the system holds of the file to the disk; false when it
// could not.
bool sync(const QString& hostPath);
// -1 when the file does not exist.
qint64 size(const QString& hostPath);
// Creates the folder and its parents.
bool makeFolder(const QString& hostPath);

}  // namespace zep::files
