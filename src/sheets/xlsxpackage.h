#pragma once

#include "sheets/sheet.h"

#include <QHash>
#include <QString>
#include <QXmlStreamReader>
#include <functional>

namespace zep::archive {
class Reader;
}

// The package side of an XLSX workbook: its parts found through their own
// relationships, each streamed through the XML reader within a bound.
namespace zep::sheets::xlsx {

inline const QString kDamaged = QStringLiteral("Çalışma kitabı bozuk ya da eksik: %1");

// A part's name inside the archive, from a relationship's target relative to
// the folder of the part that names it. Empty when the target leaves the
// archive (an absolute file path, a URL, ".." past the top).
QString resolvePart(const QString& baseFolder, const QString& target);
QString folderOf(const QString& part);
// The relationships file of a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
QString relsOf(const QString& part);

// Streams one part through the XML reader; the handler sees every token and
// returns an error text to stop. A DTD (and with it any entity of its own)
// refuses the part.
QString parsePart(archive::Reader& zip, const QString& part, qint64 maxBytes,
                  const std::function<QString(QXmlStreamReader&)>& handle);

QString attribute(const QXmlStreamReader& xml, const char* name);
// A relationship id (r:id) in either of the namespaces the two flavours of
// the format use.
QString relationshipId(const QXmlStreamReader& xml);

struct Relationship {
    QString type;  // the last segment of the type URI: "worksheet", "sharedStrings"
    QString target;
    bool external = false;
};

QString readRelationships(archive::Reader& zip, const QString& relsPart, const Limits& limits,
                          QHash<QString, Relationship>& out);

struct SheetEntry {
    QString name;
    QString relId;
};

struct Workbook {
    QString part;
    bool date1904 = false;
    QList<SheetEntry> visible;
};

QString readWorkbook(archive::Reader& zip, const Limits& limits, Workbook& wb);

}  // namespace zep::sheets::xlsx
