/*
 * Flattens a report into rows of cells and writes these as text, CSV or HTML. bandLines sorts one
 * band's texts into rows, and reportCells chains the rows of the header, the body and the footer.
 * Text and CSV take them through exportLines, which drops the bold mark, while HTML reads the
 * cells directly. Rows are not padded, so their cell counts can differ. exportBytes encodes the
 * result and writeExport saves it.
 */
#include "reports/export.h"

#include <QSaveFile>
#include <algorithm>

namespace zep::reports {

namespace {

struct Cell {
    QString text;
    bool bold = false;
};

// The texts of a band grouped into lines by their height on the band.
QList<QList<Cell>> bandLines(const Band& band)
{
    QList<const TextItem*> items;
    for (const TextItem& t : band.texts)
        if (t.field == Field::None)
            items.append(&t);
    // The grouping below compares each text with the latest group alone, so the texts must come in
    // order of height.
    std::stable_sort(items.begin(), items.end(),
                     [](const TextItem* a, const TextItem* b) { return a->rect.top() < b->rect.top(); });
    QList<QList<const TextItem*>> groups;
    double groupTop = -1e9;
    for (const TextItem* t : items) {
        // The distance is measured from the first text of the group, not from the previous one:
        // tops 10, 11.5 and 12.5 give two lines, since 12.5 is 2.5 below 10.
        if (groups.isEmpty() || t->rect.top() - groupTop > 2) {
            groups.append(QList<const TextItem*>());
            groupTop = t->rect.top();
        }
        groups.last().append(t);
    }
    QList<QList<Cell>> out;
    for (QList<const TextItem*>& g : groups) {
        // Within a line the order so far follows small differences in height, so the cells are
        // sorted again from left to right.
        std::stable_sort(g.begin(), g.end(),
                         [](const TextItem* a, const TextItem* b) { return a->rect.left() < b->rect.left(); });
        QList<Cell> line;
        for (const TextItem* t : g)
            line.append(Cell{t->text, t->bold});
        out.append(line);
    }
    return out;
}

QList<QList<Cell>> reportCells(const Report& report)
{
    QList<QList<Cell>> out = bandLines(report.pageHeader);
    for (const Band& b : report.bands)
        out += bandLines(b);
    out += bandLines(report.pageFooter);
    return out;
}

QString csvField(const QString& s)
{
    if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r'))
        return s;
    // Inner quotes are doubled before the outer pair goes on, so a"b becomes "a""b".
    QString q = s;
    q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

}  // namespace

QList<QStringList> exportLines(const Report& report)
{
    QList<QStringList> out;
    for (const QList<Cell>& line : reportCells(report)) {
        QStringList l;
        for (const Cell& c : line)
            l.append(c.text);
        out.append(l);
    }
    return out;
}

QString toText(const Report& report)
{
    QString out;
    for (const QStringList& l : exportLines(report)) {
        QStringList fields = l;
        // A newline inside a text would split its row in two, so it becomes a blank.
        for (QString& f : fields)
            f.replace(u'\n', u' ');
        out += fields.join(u'\t') + u'\n';
    }
    return out;
}

QString toCsv(const Report& report)
{
    QString out;
    for (const QStringList& l : exportLines(report)) {
        QStringList fields;
        for (const QString& f : l)
            fields.append(csvField(f));
        out += fields.join(u',') + QStringLiteral("\r\n");
    }
    return out;
}

QString toHtml(const Report& report)
{
    QString out =
        QStringLiteral(
            "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n</head>\n<body>\n<table>\n")
            .arg(report.title.toHtmlEscaped());
    for (const QList<Cell>& line : reportCells(report)) {
        out += QStringLiteral("<tr>");
        for (const Cell& c : line) {
            QString t = c.text.toHtmlEscaped();
            // The break tag goes in after the escaping, which would otherwise turn it into visible
            // text.
            t.replace(u'\n', QStringLiteral("<br>"));
            out += c.bold ? QStringLiteral("<td><b>%1</b></td>").arg(t) : QStringLiteral("<td>%1</td>").arg(t);
        }
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table>\n</body>\n</html>\n");
    return out;
}

QByteArray exportBytes(const Report& report, ExportFormat format)
{
    switch (format) {
        case ExportFormat::Text:
            return toText(report).toUtf8();
        case ExportFormat::Csv:
            return QByteArray("\xEF\xBB\xBF") + toCsv(report).toUtf8();
        case ExportFormat::Html:
            return toHtml(report).toUtf8();
    }
    return {};
}

bool writeExport(const Report& report, ExportFormat format, const QString& hostPath, QString* error)
{
    QSaveFile f(hostPath);
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failure in any
    // of the three steps leaves an existing file as it was. The chain stops at the first failure,
    // and errorString then describes that step.
    if (!f.open(QIODevice::WriteOnly) || f.write(exportBytes(report, format)) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

}  // namespace zep::reports
