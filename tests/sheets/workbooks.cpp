/*
 * Builds the input files of the sheet tests in two ways: as a ZIP of hand-written XML parts, or by
 * running a Python script. For the first way, workbook() returns a list of parts that a test may
 * extend or override before writeZip() packs it. The XML pieces passed in go into the parts
 * unescaped, so a test can also produce malformed sheets.
 */
#include "workbooks.h"

#include <zip.h>

#include <QFile>
#include <QProcess>
#include <QtDebug>

namespace zep::test {

bool writeZip(const QString& path, const Parts& parts)
{
    QFile::remove(path);
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za)
        return false;
    // libzip keeps only pointers to the bytes. Each copy in the list holds on to its data, which
    // stays where it is even when the list itself grows.
    QList<QByteArray> kept;  // the buffers must live until zip_close
    for (const auto& [name, bytes] : parts) {
        kept.append(bytes);
        zip_source_t* src = zip_source_buffer(za, kept.last().constData(), zip_uint64_t(kept.last().size()), 0);
        // ZIP_FL_OVERWRITE lets a later part replace an earlier one of the same name, which is how
        // a test swaps a part of workbook(). A source belongs to the archive only once the add has
        // succeeded; until then it must be freed here.
        if (!src || zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (src)
                zip_source_free(src);
            zip_discard(za);
            return false;
        }
    }
    // The entries are compressed and written only now, so a write error shows up in this result
    // and not in the loop.
    return zip_close(za) == 0;
}

// A reader finds the sheet by following relationships: _rels/.rels names xl/workbook.xml, whose
// sheet has r:id "rId1", and xl/_rels/workbook.xml.rels maps that to worksheets/sheet1.xml. The
// ids count per .rels file, so the two "rId1" do not clash.
Parts workbook(const QByteArray& sheetData, const QStringList& shared, const QByteArray& cellXfs,
               const QByteArray& numFmts, const QByteArray& workbookPr)
{
    const QByteArray ns =
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    Parts p;
    p.append({QStringLiteral("[Content_Types].xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
              "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"});
    p.append({QStringLiteral("_rels/.rels"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
              "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
              "Type=\"" +
                  rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
    p.append({QStringLiteral("xl/workbook.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " + ns + ">" +
                                                     workbookPr +
                                                     "<sheets><sheet name=\"Liste\" sheetId=\"1\" "
                                                     "r:id=\"rId1\"/></sheets></workbook>"});
    p.append({QStringLiteral("xl/_rels/workbook.xml.rels"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
              "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"" +
                  rel +
                  "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                  "<Relationship Id=\"rId2\" Type=\"" +
                  rel +
                  "sharedStrings\" Target=\"sharedStrings.xml\"/>"
                  "<Relationship Id=\"rId3\" Type=\"" +
                  rel + "styles\" Target=\"styles.xml\"/></Relationships>"});
    QByteArray sst = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst " + ns + ">";
    // Cells refer to these strings by position from 0, so the order of the list matters. The
    // strings are escaped, and xml:space keeps their leading and trailing blanks.
    for (const QString& s : shared)
        sst += "<si><t xml:space=\"preserve\">" + s.toHtmlEscaped().toUtf8() + "</t></si>";
    sst += "</sst>";
    p.append({QStringLiteral("xl/sharedStrings.xml"), sst});
    // Without cellXfs one default format is written, so that style index 0 exists.
    p.append({QStringLiteral("xl/styles.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet " + ns + ">" +
                  (numFmts.isEmpty() ? QByteArray() : "<numFmts>" + numFmts + "</numFmts>") + "<cellXfs>" +
                  (cellXfs.isEmpty() ? QByteArray("<xf numFmtId=\"0\"/>") : cellXfs) + "</cellXfs></styleSheet>"});
    p.append({QStringLiteral("xl/worksheets/sheet1.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + ns +
                                                              "><sheetData>" + sheetData + "</sheetData></worksheet>"});
    return p;
}

// The script is passed as an argument without a shell, so it needs no quoting. A missing
// interpreter, a run beyond two minutes, a crash and a nonzero exit code all give false.
bool openpyxl(const QString& script, const QString& outPath)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, outPath});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << "openpyxl:" << p.readAllStandardError();
        return false;
    }
    return true;
}

// Relies on ZEP_TEST_SOURCE being set; without it the path would start at "/tests".
QString sheetData(const QString& name)
{
    return qEnvironmentVariable("ZEP_TEST_SOURCE") + QStringLiteral("/tests/sheets/data/") + name;
}

}  // namespace zep::test
