/*
 * Lists one person's saved changes in a modal window and takes the newest one back on request.
 * showFor() stores the key and the caller's unsaved-edits flag, refresh() reads the changes and
 * lays them out as table rows, and undoLast() runs the undo and then refreshes. changes_ holds the
 * result of the last read and decides whether the undo button is enabled, so a refresh has to
 * follow whatever alters the history.
 */
#include "person/ui/tgecmis.h"

#include "core/context.h"
#include "core/ui/screenfit.h"
#include "data/db.h"
#include "person/fieldinfo.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zep::person {

namespace {

// The order must match the values array in refresh(), which fills the cells by column index; the
// tooltips there count on the old and new values being columns 4 and 5.
const QStringList kColumns = {QStringLiteral("Tarih"), QStringLiteral("Kullanıcı"),  QStringLiteral("İşlem"),
                              QStringLiteral("Alan"),  QStringLiteral("Eski Değer"), QStringLiteral("Yeni Değer")};

QString kindText(const Change& c)
{
    // A kind "K" with origin "X" gives "K (X)"; without an origin the kind stands alone.
    QString text = c.kind;
    if (!c.origin.isEmpty())
        text += QStringLiteral(" (") + c.origin + u')';
    return text;
}

}  // namespace

TGecmis::TGecmis(Context& ctx, db::Connection& c, QWidget* parent) : QDialog(parent), ctx_(ctx), c_(c)
{
    setObjectName(QStringLiteral("TGecmis"));
    setWindowTitle(QStringLiteral("Değişiklik Geçmişi"));
    setModal(true);
    resize(860, 460);
    auto* root = new QVBoxLayout(this);
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("heading"));
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    root->addWidget(heading_);

    grid_ = new QTableWidget(0, int(kColumns.size()), this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setAccessibleName(QStringLiteral("Değişiklikler"));
    grid_->setHorizontalHeaderLabels(kColumns);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setAlternatingRowColors(true);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setWordWrap(false);
    // Five widths for six columns: the last one stretches over what is left.
    const int widths[] = {120, 90, 170, 150, 150};
    for (int i = 0; i < 5; ++i)
        grid_->setColumnWidth(i, widths[i]);
    heading_->setBuddy(grid_);
    root->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    undoButton_ = new QPushButton(QStringLiteral("Son Değişikliği &Geri Al"), this);
    undoButton_->setObjectName(QStringLiteral("undo"));
    undoButton_->setToolTip(QStringLiteral("Kişinin en son değişikliğini geri alır; geri alma da geçmişe yazılır"));
    closeButton_ = new QPushButton(QStringLiteral("&Kapat"), this);
    closeButton_->setObjectName(QStringLiteral("close"));
    closeButton_->setDefault(true);
    buttons->addWidget(undoButton_);
    buttons->addStretch();
    buttons->addWidget(closeButton_);
    root->addLayout(buttons);
    connect(undoButton_, &QPushButton::clicked, this, &TGecmis::undoLast);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
}

// Resets the flags of an earlier showing, fills the table and blocks in exec() until the window
// closes. The result is true once any undo succeeded, even if a later one did not.
bool TGecmis::showFor(qint64 personKey, const QString& name, bool formChanged)
{
    key_ = personKey;
    formChanged_ = formChanged;
    undone_ = false;
    heading_->setText(QStringLiteral("%1 — değişiklik geçmişi").arg(name));
    refresh();
    fitToScreen(this);
    exec();
    return undone_;
}

void TGecmis::refresh()
{
    try {
        changes_ = history::of(c_, key_);
    } catch (const db::DbError& e) {
        // After a failed read the table is emptied and the undo button disabled, rather than
        // leaving rows that may belong to another person.
        changes_.clear();
        ctx_.prompts.error(QStringLiteral("Değişiklik geçmişi okunamadı ...!\r") + e.text());
    }
    // The club's key follows the club's name, which is shown: its line would
    // only puzzle (it is undone with the rest all the same).
    auto shownFields = [](const Change& ch) {
        QList<FieldChange> out;
        // A change of Client_Key and one more field gives one row; a change of Client_Key alone
        // keeps its row, or it would vanish from the list.
        for (const FieldChange& f : ch.fields)
            if (f.column != QLatin1String("Client_Key") || ch.fields.size() == 1)
                out.append(f);
        return out;
    };
    // The rows are counted first because setItem() does not enlarge the table.
    int rows = 0;
    for (const Change& ch : changes_)
        rows += int(shownFields(ch).size());
    grid_->setRowCount(rows);
    int row = 0;
    for (int i = 0; i < changes_.size(); ++i) {
        const Change& ch = changes_[i];
        const QList<FieldChange> fields = shownFields(ch);
        for (int j = 0; j < fields.size(); ++j) {
            const FieldChange& f = fields[j];
            // The save's own columns only on its first line, so that the
            // lines of one save read as one.
            const QString values[] = {j == 0 ? ch.at.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString(),
                                      j == 0 ? ch.user : QString(),
                                      j == 0 ? kindText(ch) : QString(),
                                      fieldCaption(f.column, ctx_.edition),
                                      history::shown(f.column, f.before),
                                      history::shown(f.column, f.after)};
            for (int col = 0; col < 6; ++col) {
                auto* item = new QTableWidgetItem(values[col]);
                // Tests the change, not the row, so all the lines of the newest change are
                // coloured.
                if (i == 0)
                    item->setBackground(QColor(0xff, 0xf6, 0xd5));  // the change an undo takes back
                if (col >= 4)
                    item->setToolTip(values[col]);
                grid_->setItem(row, col, item);
            }
            ++row;
        }
    }
    // The entry that created the person cannot be undone, so the button goes dead once that entry
    // is the newest.
    undoButton_->setEnabled(!changes_.isEmpty() && changes_.first().kind != history::kNewPerson);
    if (rows > 0)
        grid_->selectRow(0);
}

void TGecmis::undoLast()
{
    if (formChanged_) {
        Question q{
            QStringLiteral("Kişi kayıt formundaki kaydedilmemiş değişiklikler bırakılacak. Devam "
                           "edilsin mi ...?")};
        q.noByDefault = true;  // Enter keeps the edits: throwing them away is asked for by "Evet"
        if (!ctx_.prompts.confirm(q))
            return;
    }
    // After a success the form's edits count as dropped, so a second undo in this window does not
    // ask again. After a failure both flags stay as they were, and the list is reread either way.
    if (undoLastChange(ctx_, c_, key_)) {
        undone_ = true;
        formChanged_ = false;
    }
    refresh();
}

}  // namespace zep::person
