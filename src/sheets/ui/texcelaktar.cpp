/*
 * Dialog that takes persons from a spreadsheet in three tabs: columns matched to fields, the rows
 * tried out, and earlier import runs. A chosen file is read by readSpreadsheet() and handed to a
 * new PersonImport, which then holds the mapping, the row plans and the ticks; the tables are only
 * drawn from it and pass the user's edits back. The normal order is openFile(), then runPreview(),
 * then commit(), and updateSummary() enables the buttons to match the state reached. filling_ is
 * raised while the mapping and preview tables are filled, so that their change signals are not
 * taken for the user's edits.
 */
#include "sheets/ui/texcelaktar.h"

#include "core/context.h"
#include "core/ui/screenfit.h"
#include "data/db.h"
#include "sheets/importruns.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zep::sheets {

namespace {

// Caption of the first entry in each mapping combo. The entry's data is an empty key, which
// PersonImport's mapping takes as a column that is not read.
const QString kNotRead = QStringLiteral("— aktarılmaz —");

// Makes an empty table with one column per header. Text cannot be edited, but a checkable item can
// still be ticked, which the preview's first column relies on. Whole rows are selected, one at a
// time, so every selected item belongs to the same row.
QTableWidget* grid(const QString& name, const QString& accessible, const QStringList& headers, QWidget* parent)
{
    auto* g = new QTableWidget(0, int(headers.size()), parent);
    g->setObjectName(name);
    g->setAccessibleName(accessible);
    g->setHorizontalHeaderLabels(headers);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setAlternatingRowColors(true);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    g->setWordWrap(false);
    return g;
}

// Covers every RowAction without a default, so that a compiler can warn when a new action is
// added; the empty text after the switch is reached only by a value outside the enum.
QString actionText(RowAction a)
{
    switch (a) {
        case RowAction::Add:
            return QStringLiteral("Eklenecek");
        case RowAction::Update:
            return QStringLiteral("Güncellenecek");
        case RowAction::Unchanged:
            return QStringLiteral("Değişiklik yok");
        case RowAction::Refused:
            return QStringLiteral("Aktarılamaz");
    }
    return {};
}

// Background by action, which fillPreview() gives to all six cells of a row. A new RowAction needs
// a case here as well as in actionText().
QColor actionColour(RowAction a)
{
    switch (a) {
        case RowAction::Add:
            return QColor(0xe3, 0xf4, 0xe1);
        case RowAction::Update:
            return QColor(0xe1, 0xec, 0xf8);
        case RowAction::Unchanged:
            return QColor(0xee, 0xee, 0xee);
        case RowAction::Refused:
            return QColor(0xfb, 0xe0, 0xdc);
    }
    return {};
}

// Builds the last preview column from the parts that fit the action, joined by "; ". An update
// whose phone goes from empty to 555, with one note, reads "Telefon: (boş) → 555; note". An
// unchanged row has only its notes, and without any the text is empty.
QString description(const RowPlan& r)
{
    QStringList parts;
    if (r.action == RowAction::Refused)
        parts << r.reason;
    // The three texts go into one arg() call, which fills all markers in a single pass. Chained
    // calls would also replace a "%2" that happened to stand in a cell's own value.
    if (r.action == RowAction::Update)
        for (const ShownChange& c : r.changes)
            parts << QStringLiteral("%1: %2 → %3")
                         .arg(c.caption, c.before.isEmpty() ? QStringLiteral("(boş)") : c.before,
                              c.after.isEmpty() ? QStringLiteral("(boş)") : c.after);
    if (r.action == RowAction::Add)
        parts << QStringLiteral("%1 alan dolu").arg(r.changes.size());
    parts << r.notes;
    return parts.join(QStringLiteral("; "));
}

}  // namespace

// Builds the widgets first and connects them afterwards, so no slot runs on a half-built dialog.
// The closing updateSummary() sets the state for no file chosen: preview and commit disabled.
TExcelAktar::TExcelAktar(Context& ctx, db::Connection& c, QWidget* parent) : QDialog(parent), ctx_(ctx), c_(c)
{
    setObjectName(QStringLiteral("TExcelAktar"));
    setWindowTitle(QStringLiteral("Excel'den Aktar"));
    setModal(true);
    resize(1000, 600);
    auto* root = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* fileCaption = new QLabel(QStringLiteral("D&osya:"), this);
    file_ = new QLineEdit(this);
    file_->setObjectName(QStringLiteral("file"));
    file_->setReadOnly(true);
    file_->setAccessibleName(QStringLiteral("Aktarılacak dosya"));
    fileCaption->setBuddy(file_);
    chooseButton_ = new QPushButton(QStringLiteral("&Dosya Seç..."), this);
    chooseButton_->setObjectName(QStringLiteral("choose"));
    chooseButton_->setToolTip(QStringLiteral("Excel çalışma kitabı (.xlsx) ya da CSV dosyası seçiniz"));
    auto* sheetCaption = new QLabel(QStringLiteral("Sa&yfa:"), this);
    sheet_ = new QComboBox(this);
    sheet_->setObjectName(QStringLiteral("sheet"));
    sheet_->setAccessibleName(QStringLiteral("Çalışma sayfası"));
    sheet_->setMinimumContentsLength(16);
    sheetCaption->setBuddy(sheet_);
    top->addWidget(fileCaption);
    top->addWidget(file_, 1);
    top->addWidget(chooseButton_);
    top->addWidget(sheetCaption);
    top->addWidget(sheet_);
    root->addLayout(top);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    mapping_ =
        grid(QStringLiteral("mapping"), QStringLiteral("Sütunlar ve kişi alanları"),
             {QStringLiteral("Sütun Başlığı"), QStringLiteral("Örnek Değerler"), QStringLiteral("Kişi Alanı")}, tabs_);
    mapping_->setColumnWidth(0, 220);
    mapping_->setColumnWidth(1, 380);
    preview_ = grid(QStringLiteral("preview"), QStringLiteral("Aktarılacak satırlar"),
                    {QStringLiteral("Aktar"), QStringLiteral("Satır"), QStringLiteral("İşlem"),
                     QStringLiteral("Adı Soyadı"), QStringLiteral("Sicil No"), QStringLiteral("Açıklama")},
                    tabs_);
    // Only five widths for six columns: the last one, the description, stretches over the space
    // left.
    const int widths[] = {56, 56, 120, 200, 90};
    for (int i = 0; i < 5; ++i)
        preview_->setColumnWidth(i, widths[i]);
    auto* runsPage = new QWidget(tabs_);
    auto* runsLayout = new QVBoxLayout(runsPage);
    runs_ = grid(QStringLiteral("runs"), QStringLiteral("Önceki aktarımlar"),
                 {QStringLiteral("Tarih"), QStringLiteral("Kullanıcı"), QStringLiteral("Dosya"),
                  QStringLiteral("Eklenen"), QStringLiteral("Güncellenen"), QStringLiteral("Kayıtlı Kalan")},
                 runsPage);
    runs_->setColumnWidth(0, 130);
    runs_->setColumnWidth(2, 360);
    deleteRunButton_ = new QPushButton(QStringLiteral("Bu Aktarımla &Eklenenleri Sil"), runsPage);
    deleteRunButton_->setObjectName(QStringLiteral("deleteRun"));
    deleteRunButton_->setToolTip(
        QStringLiteral("Seçili aktarımın eklediği kişileri siler; silinenler \"Silinen Kayıtlar\"dan geri alınabilir"));
    auto* runButtons = new QHBoxLayout;
    runButtons->addWidget(deleteRunButton_);
    runButtons->addStretch();
    runsLayout->addWidget(runs_, 1);
    runsLayout->addLayout(runButtons);
    // The order of the tabs matters: the other methods select them by number, 0 for the mapping, 1
    // for the preview and 2 for the earlier runs.
    tabs_->addTab(mapping_, QStringLiteral("&Sütunlar"));
    tabs_->addTab(preview_, QStringLiteral("Ö&nizleme"));
    tabs_->addTab(runsPage, QStringLiteral("Önceki Aktarı&mlar"));
    root->addWidget(tabs_, 1);

    auto* bottom = new QHBoxLayout;
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setWordWrap(true);
    previewButton_ = new QPushButton(QStringLiteral("Ön&izle"), this);
    previewButton_->setObjectName(QStringLiteral("previewButton"));
    previewButton_->setToolTip(QStringLiteral("Satırları kişi kayıt formunun kurallarıyla dener; bir şey yazmaz"));
    commitButton_ = new QPushButton(QStringLiteral("&Aktar"), this);
    commitButton_->setObjectName(QStringLiteral("commit"));
    commitButton_->setToolTip(QStringLiteral("Seçili satırları kaydeder"));
    closeButton_ = new QPushButton(QStringLiteral("&Kapat"), this);
    closeButton_->setObjectName(QStringLiteral("close"));
    bottom->addWidget(summary_, 1);
    bottom->addWidget(previewButton_);
    bottom->addWidget(commitButton_);
    bottom->addWidget(closeButton_);
    root->addLayout(bottom);
    // Buttons in a QDialog are auto-default unless told otherwise, so Enter in another widget
    // could press one of them. Here that could start a write or a deletion.
    for (QPushButton* b : {chooseButton_, previewButton_, commitButton_, closeButton_, deleteRunButton_})
        b->setAutoDefault(false);

    connect(chooseButton_, &QPushButton::clicked, this, &TExcelAktar::chooseFile);
    connect(previewButton_, &QPushButton::clicked, this, &TExcelAktar::runPreview);
    connect(commitButton_, &QPushButton::clicked, this, &TExcelAktar::commit);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(deleteRunButton_, &QPushButton::clicked, this, &TExcelAktar::deleteAddedOfSelectedRun);
    // activated comes only from the user's own choice. currentIndexChanged would also fire when
    // openFile() refills this list, and the file would be read again from within its own opening.
    connect(sheet_, &QComboBox::activated, this, [this](int index) {
        if (!path_.isEmpty())
            openFile(path_, index);
    });
    // itemChanged also fires for items set by code, hence the check of filling_. Table row i
    // stands for plan i, as fillPreview() puts them in that order and the table is not sorted, so
    // the row number can serve as the index for setChosen().
    connect(preview_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || !import_ || item->column() != 0)
            return;
        import_->setChosen(item->row(), item->checkState() == Qt::Checked);
        updateSummary();
    });
    connect(runs_, &QTableWidget::itemSelectionChanged, this,
            [this] { deleteRunButton_->setEnabled(!runs_->selectedItems().isEmpty()); });
    updateSummary();
}

TExcelAktar::~TExcelAktar() = default;

// Spontaneous show events come from the window system, for instance when a minimised window is
// restored; they must not refill the list. With no file open yet, the dialog starts on the earlier
// runs if there are any, otherwise on the mapping. A file opened before showing keeps its tab.
void TExcelAktar::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    fitToScreen(this);
    fillRuns();
    if (!import_) {
        tabs_->setCurrentIndex(runs_->rowCount() > 0 ? 2 : 0);
        chooseButton_->setFocus();
    }
}

// An empty path means no file was chosen, and the import already open then stays as it is.
void TExcelAktar::chooseFile()
{
    FileRequest r;
    r.title = QStringLiteral("Aktarılacak Dosyayı Seçiniz");
    r.filter = QStringLiteral("Excel ve CSV Dosyaları|*.xlsx;*.csv;*.txt");
    const QString path = ctx_.prompts.openFileName(r);
    if (!path.isEmpty())
        openFile(path);
}

// Reads into a local result and touches the dialog's state only after both checks have passed, so
// a refused file leaves the earlier import, its mapping and its preview in place. Returns true
// once the new sheet has replaced them.
bool TExcelAktar::openFile(const QString& hostPath, int sheetIndex)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ReadResult r = readSpreadsheet(hostPath, sheetIndex);
    QApplication::restoreOverrideCursor();
    if (!r.ok()) {
        ctx_.prompts.error(QStringLiteral("Dosya okunamadı ...!\r") + r.error);
        return false;
    }
    // The header counts as a row, so at least two are needed. Rows without values are not in the
    // list: a header followed by blank lines gives a size of 1 and is turned down.
    if (r.sheet.rows.size() < 2) {
        ctx_.prompts.warning(QStringLiteral("Dosyada başlık satırından sonra aktarılacak bir satır yok ...!"));
        return false;
    }
    path_ = hostPath;
    file_->setText(QDir::toNativeSeparators(hostPath) +
                   (r.encoding.isEmpty() ? QString() : QStringLiteral("  (") + r.encoding + u')'));
    sheet_->clear();
    sheet_->addItems(r.sheetNames);
    // The index the reader reports, not the one asked for, so the list shows the sheet that was
    // really read.
    sheet_->setCurrentIndex(r.sheetIndex);
    sheet_->setEnabled(r.sheetNames.size() > 1);
    // A new import for each file or sheet, so no mapping, plan or tick of the previous one carries
    // over. The sheet has to be set before fillMapping(), which asks for headers, samples and the
    // mapping.
    import_ = std::make_unique<PersonImport>(ctx_, c_);
    import_->setSheet(r.sheet, QFileInfo(hostPath).fileName());
    fillMapping();
    fillPreview();
    tabs_->setCurrentIndex(0);
    updateSummary();
    return true;
}

// Gives each sheet column one table row: its header, some sample values and a combo of the
// person's fields. Row i is sheet column i, and the combo's handler captures that number.
void TExcelAktar::fillMapping()
{
    filling_ = true;
    const QStringList headers = import_ ? import_->headers() : QStringList();
    mapping_->setRowCount(int(headers.size()));
    const QList<Target> targets = import_ ? import_->targets() : QList<Target>();
    for (int i = 0; i < headers.size(); ++i) {
        mapping_->setItem(i, 0,
                          new QTableWidgetItem(headers[i].isEmpty() ? QStringLiteral("(başlıksız)") : headers[i]));
        mapping_->setItem(i, 1, new QTableWidgetItem(import_->samples(i)));
        auto* combo = new QComboBox(mapping_);
        combo->setObjectName(QStringLiteral("target%1").arg(i));
        combo->setAccessibleName(QStringLiteral("\"%1\" sütununun alanı").arg(headers[i]));
        combo->addItem(kNotRead, QString());
        for (const Target& t : targets)
            combo->addItem(t.caption, t.key);
        // findData() returns -1 for a key that is not in the list, and max() turns that into 0,
        // the entry for a column not read.
        combo->setCurrentIndex(std::max(0, combo->findData(import_->mapping().value(i))));
        // The handler goes through import_ at the time of the change instead of keeping a pointer
        // to the object. After a new target, the preview and the summary are redrawn from what the
        // import then holds.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, i, combo] {
            if (filling_ || !import_)
                return;
            import_->setTarget(i, combo->currentData().toString());
            fillPreview();
            updateSummary();
        });
        mapping_->setCellWidget(i, 2, combo);
    }
    filling_ = false;
}

// Passed on by the preview and commit callbacks. The progress display is created at the first call
// and dropped when the user stops or the last row is done: with 200 rows, steps up to 199 keep it
// and step 200 closes it. The result goes back to the import, where false means stop. A call after
// the closing would open a new display.
bool TExcelAktar::progress(const QString& label, int done, int total)
{
    if (!work_)
        work_ = ctx_.prompts.progress(label);
    const bool go = work_->step(done, total);
    if (!go || (total > 0 && done >= total))
        work_.reset();
    return go;
}

void TExcelAktar::runPreview()
{
    if (!import_) {
        ctx_.prompts.plain(QStringLiteral("Önce aktarılacak dosyayı seçiniz ...!"));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = import_->preview(
        [this](int done, int total) { return progress(QStringLiteral("Satırlar deneniyor ..."), done, total); });
    QApplication::restoreOverrideCursor();
    // Drops a display left over when the run ended before its last row, for example through an
    // error; otherwise the next run would go on using it with the old label.
    work_.reset();
    // Redrawn after a failure too, since a stopped run leaves nothing previewed and the table must
    // not go on showing older plans.
    fillPreview();
    updateSummary();
    if (ok) {
        tabs_->setCurrentIndex(1);
        preview_->setFocus();
        if (preview_->rowCount() > 0)
            preview_->selectRow(0);
    }
}

// Redraws the table from the import's plans and their ticks. The table owns its items, and
// setItem() deletes the one it replaces, so no item pointer may be kept across a call.
void TExcelAktar::fillPreview()
{
    filling_ = true;
    const QList<RowPlan> rows = import_ ? import_->rows() : QList<RowPlan>();
    preview_->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const RowPlan& r = rows[i];
        auto* box = new QTableWidgetItem;
        const bool choosable = r.action == RowAction::Add || r.action == RowAction::Update;
        // Only adds and updates can be ticked. The box of any other row lacks ItemIsEnabled and
        // ItemIsUserCheckable, so the user cannot choose a refused or unchanged row.
        box->setFlags(choosable ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable
                                : Qt::ItemIsSelectable);
        box->setCheckState(r.chosen ? Qt::Checked : Qt::Unchecked);
        const QString values[] = {
            QString(), QString::number(r.sheetRow), actionText(r.action), r.name, r.registryNumber, description(r)};
        for (int col = 0; col < 6; ++col) {
            QTableWidgetItem* item = col == 0 ? box : new QTableWidgetItem(values[col]);
            item->setBackground(actionColour(r.action));
            // Lines do not wrap in this table, so a long description is cut off; the tooltip shows
            // all of it.
            if (col == 5)
                item->setToolTip(values[col]);
            preview_->setItem(i, col, item);
        }
    }
    filling_ = false;
}

// Has three states: no import, an import without plans, and a preview with plans. Call it after
// anything that changes the import, the mapping or a tick, as the preview and commit buttons are
// enabled only here.
void TExcelAktar::updateSummary()
{
    if (!import_) {
        summary_->setText(
            QStringLiteral("Bir dosya seçiniz: ilk satırı başlık olan bir Excel (.xlsx) ya da CSV "
                           "dosyası."));
        previewButton_->setEnabled(false);
        commitButton_->setEnabled(false);
        return;
    }
    previewButton_->setEnabled(true);
    if (import_->rows().isEmpty()) {
        const QString problem = import_->mappingProblem();
        // A mapping problem takes the place of the row count. The count leaves out the header: 101
        // rows read are shown as 100.
        summary_->setText(problem.isEmpty()
                              ? QStringLiteral("%1 satır okundu. Sütunları denetleyip \"Önizle\"ye basınız.")
                                    .arg(import_->sheet().rows.size() - 1)
                              : problem);
        commitButton_->setEnabled(false);
        return;
    }
    // Each arg() fills the lowest marker still open, so the calls must follow the sentence:
    // refused is %3 and unchanged %4, the reverse of their order in RowAction.
    summary_->setText(QStringLiteral("%1 eklenecek, %2 güncellenecek, %3 aktarılamaz, %4 değişiklik yok; %5 satır "
                                     "seçili.")
                          .arg(import_->count(RowAction::Add))
                          .arg(import_->count(RowAction::Update))
                          .arg(import_->count(RowAction::Refused))
                          .arg(import_->count(RowAction::Unchanged))
                          .arg(import_->chosenCount()));
    commitButton_->setEnabled(import_->chosenCount() > 0);
}

void TExcelAktar::commit()
{
    if (!import_)
        return;
    // The progress (and its busy cursor) begins once the question has been
    // answered: the wait is the writing's.
    const bool done = import_->commit(
        [this](int d, int total) { return progress(QStringLiteral("Kişiler kaydediliyor ..."), d, total); });
    work_.reset();
    // Redrawn whether or not the rows went in: when the registry has changed since the preview,
    // the import runs the preview again and its plans differ from those on screen.
    fillPreview();
    updateSummary();
    fillRuns();
    if (done)
        tabs_->setCurrentIndex(2);
}

// Lists the earlier imports. If they cannot be read, the error is shown and the table is left
// empty, while the rest of the dialog stays usable.
void TExcelAktar::fillRuns()
{
    QList<ImportRun> runs;
    try {
        runs = importRuns(c_);
    } catch (const db::DbError& e) {
        ctx_.prompts.error(QStringLiteral("Önceki aktarımlar okunamadı ...!\r") + e.text());
    }
    runs_->setRowCount(int(runs.size()));
    for (int i = 0; i < runs.size(); ++i) {
        const ImportRun& r = runs[i];
        QString origin = r.origin;
        // Leaves just the file name in the column: "Excel'den Aktar: liste.xlsx" is shown as
        // "liste.xlsx".
        origin.remove(QStringLiteral("Excel'den Aktar: "));
        const QString values[] = {r.at.toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                                  r.user,
                                  origin,
                                  QString::number(r.added),
                                  QString::number(r.updated),
                                  QString::number(r.stillHere)};
        for (int col = 0; col < 6; ++col) {
            auto* item = new QTableWidgetItem(values[col]);
            // The run's id is on every cell, so whichever selected item comes first can tell the
            // run.
            item->setData(Qt::UserRole, r.id);
            if (col >= 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            runs_->setItem(i, col, item);
        }
    }
    // Set here as well, because refilling the table need not emit itemSelectionChanged.
    deleteRunButton_->setEnabled(!runs_->selectedItems().isEmpty());
}

void TExcelAktar::deleteAddedOfSelectedRun()
{
    const QList<QTableWidgetItem*> selected = runs_->selectedItems();
    if (selected.isEmpty())
        return;
    // The id and the row number are taken before fillRuns(), which replaces the items and so
    // leaves the pointers in the selection list invalid.
    const qint64 run = selected.first()->data(Qt::UserRole).toLongLong();
    const int row = selected.first()->row();
    deleteAdded(ctx_, c_, run);
    fillRuns();
    // Selects the same position again so the user keeps the place in the list, unless the refilled
    // list has become too short for it.
    if (row < runs_->rowCount())
        runs_->selectRow(row);
}

}  // namespace zep::sheets
