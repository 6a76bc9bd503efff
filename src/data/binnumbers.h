#pragma once

#include <QString>
#include <optional>

namespace zep::db {

class Connection;

// The numbers that are a person's own: no two persons hold the same one,
// among the persons of the registry and those of the recycle bin together
// (a person in the bin can be brought back, and must then be savable). Kept
// for the bin in C_SILINEN_NO, trimmed, one row per bin row.
enum class PersonNumber {
    Registry,  // Vergi_Numarasi, the registry number
    Identity,  // E42, the T.C. Kimlik No
    Licence,   // E26, the licence number
};

// The name of the person in the bin who holds the number (compared without
// the blanks around it); nothing when none does, or when the file has no bin.
std::optional<QString> binHolder(Connection& c, PersonNumber kind, const QString& number);

// The name of the person of the registry, other than exceptKey, who holds
// the number, compared without the blanks around it; nothing when none.
std::optional<QString> registryHolder(Connection& c, PersonNumber kind, const QString& number, qint64 exceptKey = 0);

// Writes the bin's numbers of a bin row (from the person's C_MUSTERI values);
// nothing on a file without the table.
void keepBinNumbers(Connection& c, qint64 binKey, qint64 personKey, const QString& registry, const QString& identity,
                    const QString& licence);
// Removes them, with the bin row, and those of bin rows that are gone.
void dropBinNumbers(Connection& c, qint64 binKey);
void dropOrphanBinNumbers(Connection& c);

// The highest key of a person in the bin (0 when none), and whether a key is
// one of the bin's: the person counter gives neither again.
qint64 highestBinKey(Connection& c);
bool binHoldsKey(Connection& c, qint64 personKey);
// Whether a registry number of digits is held by a person of the registry
// or the bin, by its value (" 0000042 " holds 42); the automatic numbering
// passes over it.
bool registryNumberHeld(Connection& c, qint64 number);
// The highest registry number held by a person of the registry or the bin,
// among those made of digits only (0 when none).
qint64 highestRegistryNumber(Connection& c);

}  // namespace zep::db
