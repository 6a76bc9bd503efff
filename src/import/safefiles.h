#pragma once

#include <QByteArray>
#include <QString>

// Writing beside a package that came from outside. The package folder may be
// one the office did not make (a drive, a folder chosen by hand), so nothing
// written there may go through a link planted in it: a name that is a link is
// refused, and every file is made under a fresh name of its own and renamed
// into place, which replaces the name and never writes where a link points.
namespace zep::import::safefiles {

// Opens a name that must not be a link (a link is refused, not followed),
// for this process alone (closed in programs it starts): open(2)'s flags and
// mode otherwise. -1 and errno on failure.
int openNoFollow(const QString& hostPath, int flags, int mode = 0644);

// True when the name itself is a link (also a dangling one).
bool isLink(const QString& hostPath);
// Removes a plain file (a link is never removed here, nor followed). True when
// nothing is left under the name.
bool removePlain(const QString& hostPath);
// Writes the bytes under the name (see above). False, with the reason, when it
// could not; the name then stays as it was.
bool write(const QString& hostPath, const QByteArray& bytes, QString* why = nullptr);
// Copies a plain file (not a link) to the name, the same way.
bool copy(const QString& sourceHostPath, const QString& hostPath, QString* why = nullptr);

// Writes the bytes under a name that may not exist yet, without an fsync:
// what the name shows is whole or absent, never cut short, also after a kill
// (a new file is made without a name and linked in whole; an existing one is
// replaced by a renamed fresh file). Used where a later run puts a lost write
// right again. False, with the reason, when it could not.
bool place(const QString& hostPath, const QByteArray& bytes, QString* why = nullptr);

// The system's reason for a failed file operation, in Turkish (the system's
// own texts are English).
QString systemText(int error);

}  // namespace zep::import::safefiles
