#pragma once

#include "data/db.h"

#include <QList>
#include <QString>
#include <QVariant>

// What the two engines write differently, in one place: type names, the sort
// key of registry numbers, a list of keys as one bound value. Every other
// statement of the program is written in what both engines speak.
//
// The server keeps the names of the schema folded to lower case (so that the
// statements may write them unquoted, as on the file), but for a name that is
// one of its reserved words ("User"): that one keeps its case and is always
// written quoted, on both engines.
namespace zep::db::dialect {

// The schema's type (INTEGER, TEXT, REAL, DATE, BLOB) as the engine's column
// type. Text on the server compares byte by byte ("C"), as the file does, so
// that the sort keys of Turkish order (nameorder.h) order alike on both.
QString columnType(Engine e, const QString& schemaType);
// The same for one column of a table: a column the schema types INTEGER that
// holds text in a file (E67 of C_MUSTERI: a season "2011-2012" under sport
// code "052", which a file's INTEGER column keeps as text) is text on the
// server.
QString columnType(Engine e, const QString& table, const QString& column, const QString& schemaType);

// A name of the schema as the server stores it.
QString serverName(const QString& name);

// A text column read as a whole number for sorting: its leading digits, as
// the file's CAST(... AS INTEGER) reads them (0 when there are none, null for
// a null); the server refuses such a cast of a text that is no number, so it
// takes the digits itself.
QString integerKey(Engine e, const QString& column);

// A term of an ORDER BY: nulls come first in an ascending order, as the file
// orders them (the server puts them last unless told).
QString orderTerm(Engine e, const QString& term, bool descending = false);

// The condition that a text column holds digits only, at least one.
QString allDigits(Engine e, const QString& column);

// The persons of a list of keys given as one bound value, each key's place
// in the list as j.key: "FROM <this> ... ORDER BY j.key" reads them in the
// list's order, the person's columns through m.
QString keyListJoin(Engine e);

// A subquery of the keys given as one bound value, and that value: for lists
// too long for one bound value each.
QString keyListQuery(Engine e);
QVariant keyListValue(Engine e, const QList<qint64>& keys);

}  // namespace zep::db::dialect
