#pragma once

#include "reports/status.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QString>

namespace zep {
struct Edition;
}

// What the import's rules give, as the floor applies them: dates as stored
// and as shown, the photo check and its placing, the package's copies, the
// log's lines.
namespace zep::bench::examimport::rules {

// The edition the program's import runs with in this bench (an office
// installation sets club mode): the status list's captions follow it.
const Edition& officeEdition();
QString iso(const QString& ddmmyyyy);
QString shown(const QString& stored);
bool isDate(const QString& col);
// A photo a person may be given: smaller than the limit, a JPEG that
// decodes (at an eighth of its size) within a passport photo's bounds and
// is whole.
QByteArray checkedPhoto(const QString& path);
// A new photo appears whole or not at all: a file without a name, linked in
// once written; a photo already there is replaced by a renamed fresh file.
void placePhoto(const QString& path, const QByteArray& bytes);
bool copyFile(const QString& from, const QString& to, QCryptographicHash* hash);
QString json(const QList<reports::StatusLine>& lines);

}  // namespace zep::bench::examimport::rules
