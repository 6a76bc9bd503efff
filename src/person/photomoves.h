#pragma once

#include <QByteArray>
#include <optional>

namespace zep {
struct Context;
namespace db {
class Connection;
}
}  // namespace zep

// A person's photo file ("R" + key + ".jpg" in the photo folder) moves with
// the person's rows: a deletion removes it, a bring-back from the recycle bin
// puts it back. The rows commit in the club database, the file is written
// after, so a stop between the two would lose the photo (or leave one behind).
// The move is noted in the action's own transaction (C_FOTO_BEKLEYEN, with
// the photo's bytes for a put), carried out once the rows are in, and the
// note cleared; a note left by a stop is carried out at the next opening.
namespace zep::person {

// Inside the action's transaction.
void notePhotoPut(db::Connection& club, qint64 personKey, const QByteArray& photo);
void notePhotoRemoval(db::Connection& club, qint64 personKey);

// The photo a bring-back noted and has not put in place yet (its program
// stopped after the commit, and no opening has carried the note out since):
// the photo's only copy. Nothing when there is no such note.
std::optional<QByteArray> notedPhotoPut(db::Connection& club, qint64 personKey);

// After the commit: the noted move of the person's photo, then the note
// cleared. False when the file could not be written (the note stays).
bool finishPhotoMove(Context& ctx, db::Connection& club, qint64 personKey);

// At the opening, every move still noted; returns how many are left.
int replayPhotoMoves(Context& ctx, db::Connection& club);

}  // namespace zep::person
