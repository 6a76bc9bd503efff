#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

namespace zep {
struct Context;
namespace db {
class Connection;
}
}  // namespace zep

// The companion membership database "Vio.MDB" of the club, kept in step with
// the registry: a member row per person, linked by the person's key in Sokak.
namespace zep::person {

// Writes (adds or updates) the member row of a person just saved; fields are
// the form's texts by C_MUSTERI column. A missing or unprepared companion does
// nothing, silently. False only when the companion could not be written (the
// person was told).
bool AktarmaVio(Context& ctx, qint64 personKey, const QMap<QString, QString>& fields);

// Removes the member row of a deleted person, unless the member has sales rows.
// False only when the companion could not be written.
bool ViodanSil(Context& ctx, qint64 personKey);

// The club database and the companion are two files, so one action commits
// twice. The pending note keeps them in step: it is written into the club
// database inside the action's own transaction, cleared once the companion has
// committed, and replayed at the next opening of the club database, so a crash
// between the two commits loses nothing. With no companion file there is
// nothing to keep in step: no note is written (false), so the action commits
// once and has nothing to clear.
bool notePendingMember(Context& ctx, db::Connection& club, qint64 personKey, const QMap<QString, QString>& fields);
bool notePendingRemoval(const Context& ctx, db::Connection& club, qint64 personKey);
void clearPending(db::Connection& club, qint64 personKey);
// A club database put back from a backup: the companion still holds members
// of persons of the lost period, whose keys new persons will take. The note
// (written into the restored file before it is put in place) has the next
// replay remove those members (unlink those with sales rows) before anything
// else is carried out.
void noteResync(db::Connection& club);
// A member row as the deletion of its person removes it (every column of the
// companion's row, as JSON) with the member's photo, kept in the recycle bin
// so that bringing the person back brings the member back too.
struct MemberCopy {
    QString row;
    QByteArray photo;
};
// The member ViodanSil would remove for the person, read before the deletion;
// none when there is no such member (or no companion, or it cannot be read).
std::optional<MemberCopy> memberToRemove(const Context& ctx, qint64 personKey);
// The pending note of a member put back, written in the transaction that
// brings its person back; false when there is no companion file.
bool notePendingRestore(const Context& ctx, db::Connection& club, qint64 personKey, const MemberCopy& member);
// The member a bring-back noted and has not put back yet (its program stopped
// after the commit, and no opening has carried the note out since): the
// member's only copy. Nothing when there is no such note.
std::optional<MemberCopy> notedRestore(db::Connection& club, qint64 personKey);
// Puts the member row back under its own key (a new one when that key was
// taken meanwhile), with its photo; nothing when the person has a member
// already. False only when the companion could not be written.
bool restoreMember(Context& ctx, qint64 personKey, const MemberCopy& member);

// Carries out what is pending; the notes of writes that failed stay for the
// next opening. Returns the number of notes still pending.
int replayPendingCompanion(Context& ctx, db::Connection& club);

}  // namespace zep::person
