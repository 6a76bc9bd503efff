/*
 * Opens the preview window for the registry document, the general list and the exam result list,
 * and asks for a report title. The registry and the general list go to the preview as a Document,
 * whose persons are read while the window is open; the exam list is built whole beforehand. A
 * database error while preparing a report is shown as one common message and no window opens.
 */
#include "reports/ui/reports.h"

#include "reports/ui/preview.h"
#include "reports/ui/titledialogs.h"

namespace zep::reports {

namespace {

void failed(Context& ctx, const db::DbError& e)
{
    ctx.prompts.error(QStringLiteral("Rapor hazırlanamadı.\r%1").arg(e.text()));
}

}  // namespace

void previewReport(Context& context, const Report& report, QWidget* parent)
{
    ReportPreview preview(context, report, parent);
    preview.exec();
}

// Returns when the window is closed. The connection behind the document must stay usable until
// then.
void previewDocument(Context& context, Document document, QWidget* parent)
{
    ReportPreview preview(context, std::move(document), parent);
    try {
        preview.exec();
    } catch (const db::DbError& e) {
        // A page that could not be read while the preview was open.
        failed(context, e);
    }
}

void previewRegistryDocument(Context& context, db::Connection& connection, const db::PersonSet& persons,
                             const QString& title, const QString& date, RegistryLayout layout,
                             const QString& professionCaption, const QString& healthCaption, QWidget* parent)
{
    RegistryInputs in;
    in.title = title;
    in.date = date;
    in.persons = persons;
    in.layout = layout;
    // An empty caption leaves the default that RegistryInputs brings.
    if (!professionCaption.isEmpty())
        in.professionCaption = professionCaption;
    if (!healthCaption.isEmpty())
        in.healthCaption = healthCaption;
    // The persons are read as their pages are shown, printed or written.
    Document doc;
    try {
        // The RegistryDocument is a temporary that ends with this statement; what the preview uses
        // afterwards is the returned document.
        doc = RegistryDocument(context, connection).document(in);
    } catch (const db::DbError& e) {
        failed(context, e);
        return;
    }
    previewDocument(context, std::move(doc), parent);
}

void previewPersonRegistry(Context& context, db::Connection& connection, qint64 personKey, const QString& title,
                           const QString& date, const QString& professionCaption, const QString& healthCaption,
                           QWidget* parent)
{
    db::PersonSet one;
    // A set of one person: the key is bound to the placeholder as a parameter, not written into
    // the condition.
    one.condition = QStringLiteral("Musteri_Key = ?");
    one.params = {personKey};
    previewRegistryDocument(context, connection, one, title, date,
                            context.edition.regionMode ? RegistryLayout::Second : RegistryLayout::First,
                            professionCaption, healthCaption, parent);
}

void previewGeneralList(Context& context, db::Connection& connection, const db::PersonSet& persons,
                        const QString& title, const QString& date, QWidget* parent)
{
    GeneralList list;
    // The default title depends on the edition in the context.
    list.setTitle(titleOrDefault(title, generalListDefaultTitle(context.edition)));
    list.setDate(date);
    list.setPersons(persons);
    // Title, date, persons and numbering are set before document() is asked for the result.
    list.restartNumbering();
    Document doc;
    try {
        doc = list.document(connection);
    } catch (const db::DbError& e) {
        failed(context, e);
        return;
    }
    previewDocument(context, std::move(doc), parent);
}

void previewExamResultList(Context& context, db::Connection& connection, const db::PersonSet& candidates,
                           const ExamDetails& details, const ExamBands& bands, QWidget* parent)
{
    ExamResultList doc(context.edition);
    doc.setCandidates(candidates);
    doc.setDetails(details);
    doc.setBands(bands);
    doc.restartNumbering();
    Report report;
    try {
        // The whole list is built here, so a failed read ends before a window opens, and the
        // preview then works on a finished report.
        report = doc.build(connection);
    } catch (const db::DbError& e) {
        failed(context, e);
        return;
    }
    previewReport(context, report, parent);
}

// No value means the dialog was cancelled. An accepted dialog with nothing typed gives an empty
// string, which stands for the caller's default title, so callers must keep the two apart.
std::optional<QString> showTitleDialog(TitleDialog which, QWidget* parent)
{
    std::unique_ptr<TitleDialogWindow> d;
    if (which == TitleDialog::GeneralList)
        d = std::make_unique<TBaslik1>(parent);
    else
        d = std::make_unique<TBaslik2>(parent);
    if (d->exec() != QDialog::Accepted)
        return std::nullopt;
    return d->text();
}

}  // namespace zep::reports
