/*
 * Writes a Sheet as an XLSX workbook through libxlsxwriter. The workbook is built under a
 * temporary name in the target's folder, titles first and then the rows from top to bottom, and
 * renamed over the target once it has closed without error. One error variable runs through the
 * whole job: the first failure ends the writing, yet the workbook is still closed before the
 * temporary file is removed.
 */
#include "reports/spreadsheet.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cstdio>

namespace zep::reports {

namespace {

QString fail(lxw_error e)
{
    return QString::fromUtf8(lxw_strerror(e));
}

}  // namespace

bool writeXlsx(const Sheet& sheet, const QString& hostPath, QString* error, const SheetProgress& progress,
               bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    // Fills in the reason if the caller wants one and returns false, so that a failing exit is a
    // single statement.
    auto failed = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo target(hostPath);
    // A name of our own beside the target: libxlsxwriter writes by file name.
    QString temporary;
    {
        // In the target's own folder, because rename() cannot move a file between file systems.
        QTemporaryFile t(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
        if (!t.open())
            return failed(t.errorString());
        temporary = t.fileName();
        // The file must outlive this object, which only reserves the name. From here on each
        // failing exit has to remove it.
        t.setAutoRemove(false);
    }
    const QByteArray path = QFile::encodeName(temporary);
    lxw_workbook_options options{};
    // In this mode a finished row can no longer be changed, so rows must be written in ascending
    // order, as the loops below do.
    options.constant_memory = LXW_TRUE;  // rows go to the file as they are written
    const QByteArray tmpdir = QFile::encodeName(target.absolutePath());
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    lxw_workbook* book = workbook_new_opt(path.constData(), &options);
    if (!book) {
        QFile::remove(temporary);
        return failed(QStringLiteral("Dosya oluşturulamadı: ") + hostPath);
    }
    // Excel allows at most 31 characters and none of those below. Each is replaced by one space,
    // so the length stays within the limit: A/B becomes A B. A name left blank falls back to
    // Liste.
    QString name = sheet.name.left(31);
    for (QChar bad : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
        name.replace(bad, u' ');
    const QByteArray sheetName = (name.trimmed().isEmpty() ? QStringLiteral("Liste") : name).toUtf8();
    lxw_worksheet* ws = workbook_add_worksheet(book, sheetName.constData());
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd.mm.yyyy");
    lxw_format* text = workbook_add_format(book);
    format_set_num_format(text, "@");

    lxw_error e = LXW_NO_ERROR;
    for (int c = 0; c < sheet.columns.size(); ++c) {
        const SheetColumn& col = sheet.columns[c];
        lxw_format* f = col.kind == SheetColumn::Kind::Date   ? date
                        : col.kind == SheetColumn::Kind::Text ? text
                                                              : nullptr;
        // The column format also covers cells that are left unwritten, so a value typed later into
        // a text column keeps its leading zeros.
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), col.width, f);
        const QByteArray t = col.title.toUtf8();
        if (e == LXW_NO_ERROR)
            e = worksheet_write_string(ws, 0, lxw_col_t(c), t.constData(), bold);
    }
    worksheet_freeze_panes(ws, 1, 0);
    // On paper every column fits the width of a landscape page and each
    // page repeats the titles (seventeen columns printed on nine portrait
    // pages otherwise).
    worksheet_set_landscape(ws);
    worksheet_set_paper(ws, 9);  // A4
    // One page wide and, with 0, as many pages long as the rows need.
    worksheet_fit_to_pages(ws, 1, 0);
    worksheet_repeat_rows(ws, 0, 0);
    bool stopped = false;
    for (int r = 0; r < sheet.rows.size() && e == LXW_NO_ERROR; ++r) {
        // Asked at rows 0, 1024, 2048 and so on, so the first call reports nothing done yet and a
        // stop takes effect within 1024 rows.
        if (progress && r % 1024 == 0 && !progress(r, sheet.rows.size())) {
            stopped = true;
            break;
        }
        const QVariantList& row = sheet.rows[r];
        // Row 0 holds the titles, so data row r goes one lower.
        const lxw_row_t at = lxw_row_t(r + 1);
        // A row shorter than the columns leaves the rest of its cells empty; surplus values are
        // ignored.
        for (int c = 0; c < sheet.columns.size() && c < row.size() && e == LXW_NO_ERROR; ++c) {
            const QVariant& v = row[c];
            if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
                continue;
            switch (sheet.columns[c].kind) {
                case SheetColumn::Kind::Date: {
                    const QDate d = v.toDate();
                    // An unusable date leaves the cell empty and does not fail the sheet.
                    if (!d.isValid())
                        break;
                    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                    e = worksheet_write_datetime(ws, at, lxw_col_t(c), &dt, date);
                    break;
                }
                case SheetColumn::Kind::Number: {
                    bool ok = false;
                    const double n = v.toDouble(&ok);
                    if (ok) {
                        e = worksheet_write_number(ws, at, lxw_col_t(c), n, nullptr);
                        break;
                    }
                    [[fallthrough]];
                }
                case SheetColumn::Kind::Text: {
                    const QByteArray s = v.toString().toUtf8();
                    e = worksheet_write_string(ws, at, lxw_col_t(c), s.constData(), text);
                    break;
                }
            }
        }
    }
    // The range includes the title row: 100 rows give rows 0 to 100. Without columns the last
    // column would be -1, hence the check.
    if (!sheet.columns.isEmpty() && e == LXW_NO_ERROR)
        worksheet_autofilter(ws, 0, 0, lxw_row_t(sheet.rows.size()), lxw_col_t(sheet.columns.size() - 1));
    // Called after a stop or an error too, since it also closes the file and frees the book. Its
    // own error counts only when nothing failed earlier.
    const lxw_error closed = workbook_close(book);
    if (stopped) {
        QFile::remove(temporary);
        if (cancelled)
            *cancelled = true;
        return failed(QStringLiteral("İptal edildi."));
    }
    if (e == LXW_NO_ERROR)
        e = closed;
    if (e != LXW_NO_ERROR) {
        QFile::remove(temporary);
        return failed(fail(e));
    }
    // The last report says that all rows are done; its answer is ignored because the workbook is
    // already complete.
    if (progress)
        progress(sheet.rows.size(), sheet.rows.size());
    // rename() puts the whole file in the place of an older one in one step.
    if (std::rename(path.constData(), QFile::encodeName(hostPath).constData()) != 0) {
        QFile::remove(temporary);
        return failed(QStringLiteral("Dosya yazılamadı: ") + hostPath);
    }
    return true;
}

}  // namespace zep::reports
