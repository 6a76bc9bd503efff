#pragma once

#include "person/formstate.h"

#include <optional>

namespace zep::db {
class Connection;
}

namespace zep::person {

// A person already registered who may be the one being entered again: the
// same name with the same birth date, or the same mother's and father's
// names with the same birth date.
struct PossibleDuplicate {
    qint64 key = 0;
    QString name;            // Ad_Soyad
    QString registryNumber;  // Vergi_Numarasi
    bool sameName = false;   // else the same parents
};

// The statement of the look-up, for its plan; its values are the birth date
// (ISO), the full name and the mother's and father's names.
QString possibleDuplicateQuery();

// The first such person (lowest key) for a new person on the form; nothing
// for a saved person, nor when the birth date is empty. Names are compared
// as the save stores them (upper case, trimmed).
std::optional<PossibleDuplicate> findPossibleDuplicate(db::Connection& c, const FormState& s);

// The question that names the person found.
QString possibleDuplicateQuestion(const PossibleDuplicate& d);

}  // namespace zep::person
