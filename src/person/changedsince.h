#pragma once

#include "data/db.h"

#include <QSqlRecord>
#include <QString>

// Two desks (or a desk and the exam screen) may have the same person open:
// the form notes the person's row as it read it, and a save of that person
// goes on only while the row is still as read. Whoever saved in between is
// named, and nothing of theirs is written over.
namespace zep::person {

// What a save compares: every column of the person's row but the list's
// selection mark, which the list sets while a form is open and no form writes.
QString rowStamp(const QSqlRecord& personRow);

// The person's row, read in the saving transaction and held against other
// writers until it ends (on a file the transaction's write lock holds the
// whole file; on the server the row is locked). Null when there is none.
std::optional<QSqlRecord> lockPersonRow(db::Connection& c, qint64 personKey);

// "Bu kişinin bilgileri siz açtıktan sonra ... değiştirildi ...": who last
// saved the person and when, from its change history where there is one,
// else from the row's own note of the last save (User: "AD, dd.mm.yyyy").
QString changedSinceOpenedText(db::Connection& c, qint64 personKey, const QSqlRecord& current);

}  // namespace zep::person
