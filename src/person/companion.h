#pragma once

#include <QMap>
#include <QString>

namespace zep {
struct Context;
}

// The companion membership database "Vio.MDB" of the club, kept in step with
// the registry: a member row per person, linked by the person's key in Sokak.
namespace zep::person {

// Writes (adds or updates) the member row of a person just saved; fields are
// the form's texts by C_MUSTERI column. A missing or unprepared companion does
// nothing, silently.
void AktarmaVio(Context& ctx, qint64 personKey, const QMap<QString, QString>& fields);

// Removes the member row of a deleted person, unless the member has sales rows.
void ViodanSil(Context& ctx, qint64 personKey);

}  // namespace zep::person
