#pragma once

#include "core/context.h"
#include "data/db.h"
#include "data/personset.h"
#include "reports/band.h"
#include "reports/document.h"
#include "reports/lists.h"
#include "reports/registry.h"

#include <QString>

#include <memory>
#include <optional>

class QWidget;

// The reports as the other windows call them. Each builds its document from
// the database, shows it modally in "Rapor Önizleme" and returns when the
// preview closes. A database failure is shown as an error box and nothing is
// previewed.
namespace zep::reports {

// Shows a built report in the preview window, modally.
void previewReport(Context& context, const Report& report, QWidget* parent);
// Shows a document in the preview window, modally; its pages are read while
// the window is open.
void previewDocument(Context& context, Document document, QWidget* parent);

// The registry document. An empty title gives the default title; empty
// captions give " Mesleği" and " Sağlık Bilgileri".
void previewRegistryDocument(Context& context, db::Connection& connection, const db::PersonSet& persons,
                             const QString& title, const QString& date, RegistryLayout layout,
                             const QString& professionCaption, const QString& healthCaption, QWidget* parent);

// The registry document of the one person being edited on the person record
// form (second layout in region mode, first layout in club mode).
void previewPersonRegistry(Context& context, db::Connection& connection, qint64 personKey, const QString& title,
                           const QString& date, const QString& professionCaption, const QString& healthCaption,
                           QWidget* parent);

// The general list TPrintMenu41, its numbering restarted. An empty title gives
// the default title.
void previewGeneralList(Context& context, db::Connection& connection, const db::PersonSet& persons,
                        const QString& title, const QString& date, QWidget* parent);

// The exam result list TGenelBelge for the candidates, with the exam details
// and the band switches (ExamBands::forDetails gives the exam screen's rule),
// its numbering restarted.
void previewExamResultList(Context& context, db::Connection& connection, const db::PersonSet& candidates,
                           const ExamDetails& details, const ExamBands& bands, QWidget* parent);

// The title dialogs TBaslik1 / TBaslik2 for QtPrompts::setTitleDialog. The
// text is kept between accepted uses; empty means the caller's default
// title, none that the dialog was cancelled.
std::optional<QString> showTitleDialog(TitleDialog which, QWidget* parent);

}  // namespace zep::reports
