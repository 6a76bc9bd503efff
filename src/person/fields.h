#pragma once

#include <QString>

// What the person record form knows of its fields, for those that fill the
// person's columns without it (the exam import).
namespace zep::person {

// How many characters the form's field of a column takes (what one can type
// into it); 255 for the fields without a limit of their own.
int entryLimit(const QString& column);

// The caption the form shows beside the field of a column ("Cep Tel" for
// E62), naming the part where the form's row holds several fields ("Posta
// Adresi İlçe/İl" for Sokak); the column's name for a column the form shows
// no caption for.
QString fieldCaption(const QString& column);

}  // namespace zep::person
