/*
 * Finds and streams the XML parts of a workbook package. A part's relationships give targets,
 * which are turned into archive names relative to the folder of the part that holds them, and each
 * part is then read through parsePart. That function feeds archive chunks to the XML reader and
 * hands every accepted token to a callback, so no part has to be held whole in memory. Errors
 * travel as text, with an empty string for success.
 */
#include "sheets/xlsxpackage.h"

#include "data/archive.h"

namespace zep::sheets::xlsx {

// With base folder "xl", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml" and
// "../docProps/app.xml" gives "docProps/app.xml". A target with a leading slash starts at the
// archive root and ignores the base. The result never begins with a slash.
QString resolvePart(const QString& baseFolder, const QString& target)
{
    if (target.isEmpty() || target.contains(QStringLiteral("://")) || target.contains(u'\\') ||
        target.startsWith(QStringLiteral("//")))
        return {};
    QStringList parts;
    if (!target.startsWith(u'/'))
        parts = baseFolder.split(u'/', Qt::SkipEmptyParts);
    for (const QString& p : target.split(u'/', Qt::SkipEmptyParts)) {
        if (p == QLatin1String("."))
            continue;
        if (p == QLatin1String("..")) {
            // Nothing is left to step out of, so the target would climb above the archive root.
            if (parts.isEmpty())
                return {};
            parts.removeLast();
            continue;
        }
        // A colon would allow a drive letter or a URL scheme without slashes, which the test for
        // "://" does not catch.
        if (p.contains(u':'))
            return {};
        parts.append(p);
    }
    return parts.join(u'/');
}

QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// An empty part name gives "_rels/.rels", the relationships of the package itself.
QString relsOf(const QString& part)
{
    const QString folder = folderOf(part);
    const QString name = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + name + QStringLiteral(".rels");
}

// Runs the XML reader in step with the decompression: each chunk is added and all tokens it
// completes are handled before the next chunk is taken. The handler may have processed many tokens
// before an error appears, so what it has filled in is partial whenever the result is not empty.
QString parsePart(archive::Reader& zip, const QString& part, qint64 maxBytes,
                  const std::function<QString(QXmlStreamReader&)>& handle)
{
    QXmlStreamReader xml;
    QString error;
    bool ended = false;
    auto pump = [&]() {
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType t = xml.readNext();
            // A premature end only means that the current chunk is used up, so reading goes on
            // with the next one. Any other XML error stops the archive read.
            if (t == QXmlStreamReader::Invalid)
                return xml.error() == QXmlStreamReader::PrematureEndOfDocumentError;
            if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference) {
                error = QStringLiteral("Çalışma kitabında izin verilmeyen bir XML tanımı (DTD) var: %1").arg(part);
                return false;
            }
            if (t == QXmlStreamReader::EndDocument)
                ended = true;
            error = handle(xml);
            if (!error.isEmpty())
                return false;
        }
        return true;
    };
    const archive::Result r = zip.read(part, maxBytes, [&](const char* data, qint64 size) {
        xml.addData(QByteArray(data, int(size)));
        return pump();
    });
    // A message from the handler or the DTD check comes first, because stopping the read on
    // purpose can also make the archive report a failure.
    if (!error.isEmpty())
        return error;
    // The size case is recognised by words in the archive's own error text, so the two wordings
    // have to stay in step.
    if (!r.ok)
        return r.error.contains(QStringLiteral("çok büyük"))
                   ? QStringLiteral("Çalışma kitabının bir bölümü okunamayacak kadar büyük: %1").arg(part)
                   : kDamaged.arg(r.error);
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return kDamaged.arg(part + QStringLiteral(" (") + xml.errorString() + u')');
    // The premature end tolerated between chunks is an error once the data has run out: without an
    // EndDocument token the part was cut short.
    if (!ended)
        return kDamaged.arg(part);
    return {};
}

// An absent attribute and an empty one both give an empty string. The name is matched as written
// in the file, including any prefix.
QString attribute(const QXmlStreamReader& xml, const char* name)
{
    return xml.attributes().value(QLatin1String(name)).toString();
}

// Matches by namespace and not by prefix, since a file is free to bind a prefix other than "r".
QString relationshipId(const QXmlStreamReader& xml)
{
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name() == QLatin1String("id") && a.namespaceUri().contains(QLatin1String("relationships")))
            return a.value().toString();
    return {};
}

QString readRelationships(archive::Reader& zip, const QString& relsPart, const Limits& limits,
                          QHash<QString, Relationship>& out)
{
    // Having no relationships file is normal for a part, so out is left as it is and no error is
    // returned.
    if (!zip.find(relsPart))
        return {};
    return parsePart(zip, relsPart, limits.maxSmallPartBytes, [&](QXmlStreamReader& xml) -> QString {
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
            Relationship r;
            const QString type = attribute(xml, "Type");
            // Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole type is
            // kept.
            r.type = type.mid(type.lastIndexOf(u'/') + 1);
            r.target = attribute(xml, "Target");
            r.external = attribute(xml, "TargetMode").compare(QLatin1String("External"), Qt::CaseInsensitive) == 0;
            if (out.size() >= 10'000)
                return kDamaged.arg(relsPart);
            out.insert(attribute(xml, "Id"), r);
        }
        return {};
    });
}

// wb.part must be set beforehand. Hidden sheets are skipped, so they do not count towards
// maxSheets, and the visible ones keep their order in the file.
QString readWorkbook(archive::Reader& zip, const Limits& limits, Workbook& wb)
{
    return parsePart(zip, wb.part, limits.maxSmallPartBytes, [&](QXmlStreamReader& xml) -> QString {
        if (!xml.isStartElement())
            return {};
        if (xml.name() == QLatin1String("workbookPr")) {
            const QString v = attribute(xml, "date1904");
            wb.date1904 = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        } else if (xml.name() == QLatin1String("sheet")) {
            const QString state = attribute(xml, "state");
            if (state.isEmpty() || state == QLatin1String("visible")) {
                if (wb.visible.size() >= limits.maxSheets)
                    return QStringLiteral("Çalışma kitabında çok fazla sayfa var (en çok %1).").arg(limits.maxSheets);
                wb.visible.append(SheetEntry{attribute(xml, "name"), relationshipId(xml)});
            }
        }
        return {};
    });
}

}  // namespace zep::sheets::xlsx
