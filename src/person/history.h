#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace zep {
struct Context;
struct Edition;
namespace db {
class Connection;
}
}  // namespace zep

// The change history of the persons (table C_DEGISIKLIK): every save of a
// person records, in the save's own transaction, who changed which field
// when, with the value before and after. The last change of a person can be
// undone; the undo is a change of its own.
namespace zep::person {

// What made a save, as its history names it.
struct ChangeSource {
    QString origin;        // Kaynak: empty for the person record form
    qint64 importRun = 0;  // Aktarim_Key: the spreadsheet import run
    qint64 undoes = 0;     // Geri_Alinan: the change an undo takes back
};

// One field of one save, as stored (a null value is no value).
struct FieldChange {
    QString column;
    QVariant before;
    QVariant after;
};

// One save of a person.
struct Change {
    qint64 id = 0;  // Islem_Key
    qint64 personKey = 0;
    QDateTime at;
    QString user;
    QString kind;  // kNewPerson, kEdited, kUndone
    QString origin;
    qint64 importRun = 0;
    qint64 undoes = 0;
    QList<FieldChange> fields;
};

namespace history {

inline const QString kTable = QStringLiteral("C_DEGISIKLIK");
inline const QString kNewPerson = QStringLiteral("Yeni Kayıt");
inline const QString kEdited = QStringLiteral("Değişiklik");
inline const QString kUndone = QStringLiteral("Geri Alma");

// The columns of a written person row that differ from the stored row (none
// for a new person: then every filled column). The save's own stamps (M1,
// User) change at every save and are left out, as is the list mark of region
// mode, which the person list sets and clears on its own. Null and empty
// text are the same value, as the form reads them.
QList<FieldChange> differences(const std::optional<QSqlRecord>& stored, const QVariantMap& written,
                               const Edition& edition);

// Records one save inside the caller's transaction; nothing when no field
// changed. Returns the change's key (0 when nothing was recorded). A file
// without the history table (one the program only reads) records nothing.
qint64 record(Context& ctx, db::Connection& c, qint64 personKey, const QString& kind, const QList<FieldChange>& fields,
              const ChangeSource& source);

// The person's changes, the latest first. Throws DbError.
QList<Change> of(db::Connection& c, qint64 personKey);

// A stored value as the form shows it: dates as dd.mm.yyyy, the tick boxes
// and the branch count by their texts, nothing for no value.
QString shown(const QString& column, const QVariant& value);

}  // namespace history

// Takes back the last change of the person: every field of it gets its value
// from before, in one transaction that records the undo as a change of its
// own, and the companion member follows. Refused with the reason told, and
// nothing changed, when the last change made the person (a new person is
// deleted through the list), when one of its fields was changed since by
// another path, or when a number it brings back is now another person's.
// Asks first; true when the change was taken back.
bool undoLastChange(Context& ctx, db::Connection& c, qint64 personKey);

}  // namespace zep::person
