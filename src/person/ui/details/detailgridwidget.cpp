/*
 * Shows the rows of one detail grid in a table and lets the user edit them, while
 * details::DetailGrid holds the values and decides what is accepted. The delegate picks an editor
 * by the column's kind and passes a changed value through the model's setData to that logic, which
 * keeps one row in edit. Moving to another row, or to another control of the same window, posts
 * that row; Escape takes it back. While posting_ is on, cursor moves and focus changes start no
 * further post. After rows change, the model is refreshed first and the cursor placed second,
 * because a model reset drops the current cell.
 */
#include "person/ui/details/detailgridwidget.h"

#include "person/ui/details/upperlineedit.h"

#include "core/dates.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace zep::person::ui {

using details::Column;

// ---------------------------------------------------------------- model

DetailGridModel::DetailGridModel(details::DetailGrid& logic, QObject* parent)
    : QAbstractTableModel(parent), logic_(logic)
{}

int DetailGridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !logic_.isOpen())
        return 0;
    // An open grid without rows still shows one blank line, so there is a cell to stand on: 0 rows
    // give 1, 3 give 3. Row 0 can therefore reach the logic while its own row count is 0.
    return std::max(1, logic_.rowCount());
}

int DetailGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(logic_.columns().size());
}

QVariant DetailGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return logic_.display(index.row(), index.column());
    if (role == Qt::EditRole) {
        // For a lookup the edit role carries the stored key, not the name shown, because the
        // delegate finds and compares entries by key. The other kinds are edited as the text they
        // display.
        if (logic_.columns().value(index.column()).kind == Column::Lookup)
            return logic_.value(index.row(), index.column());
        return logic_.display(index.row(), index.column());
    }
    return {};
}

QVariant DetailGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Horizontal)
        return logic_.columns().value(section).caption;
    return {};
}

Qt::ItemFlags DetailGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // The view's edit triggers and the key handling in DetailTableView both ask here, so a cell
    // without this flag opens no editor by key, click or F4.
    if (index.isValid() && logic_.editable() && logic_.columns().value(index.column()).typeable)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DetailGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // Counted before the value is set, because setting it can add or remove a row. The count is
    // the shown one: if the logic goes from 0 rows to 1, it is 1 both times and announcing changed
    // data is enough; from 1 to 2 the view needs a reset.
    const int before = rowCount();
    const bool ok = logic_.setValue(index.row(), index.column(), value);
    if (rowCount() == before) {
        emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, columnCount() - 1));
    } else {
        // A row went or came while an editor is closing: reread once it has.
        QMetaObject::invokeMethod(this, &DetailGridModel::refresh, Qt::QueuedConnection);
    }
    return ok;
}

// A full reset makes the view forget its current cell and close its editors, so a caller that
// wants to keep a cursor has to call moveTo afterwards.
void DetailGridModel::refresh()
{
    beginResetModel();
    endResetModel();
}

// ---------------------------------------------------------------- delegate

DetailGridDelegate::DetailGridDelegate(details::DetailGrid& logic, QObject* parent)
    : QStyledItemDelegate(parent), logic_(logic)
{}

QWidget* DetailGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const Column col = logic_.columns().value(index.column());
    switch (col.kind) {
        case Column::Lookup: {
            auto* combo = new QComboBox(parent);
            combo->setObjectName(QStringLiteral("lookupEditor"));
            // The blank first entry carries a null value, which lets the user clear the cell.
            // setEditorData relies on it being at index 0.
            combo->addItem(QString(), QVariant());
            for (const details::Choice& ch : logic_.choices(index.column()))
                combo->addItem(ch.name, ch.value);
            return combo;
        }
        case Column::PickList: {
            auto* combo = new QComboBox(parent);
            combo->setObjectName(QStringLiteral("pickEditor"));
            auto* edit = new UpperLineEdit(combo);
            if (col.maxLength > 0)
                edit->setMaxLength(col.maxLength);
            combo->setLineEdit(edit);
            // Typed text that is not in the list stays in the edit line and is read from there;
            // without this, Enter would also add it to the drop-down.
            combo->setInsertPolicy(QComboBox::NoInsert);
            for (const details::Choice& ch : logic_.choices(index.column()))
                combo->addItem(ch.name);
            return combo;
        }
        case Column::Date: {
            auto* edit = new QLineEdit(parent);
            edit->setObjectName(QStringLiteral("dateEditor"));
            edit->setInputMask(QStringLiteral("99.99.9999; "));
            return edit;
        }
        case Column::Integer: {
            auto* edit = new QLineEdit(parent);
            edit->setObjectName(QStringLiteral("numberEditor"));
            // At most nine digits, so the largest number is 999999999, which fits a 32-bit
            // integer. Empty text matches too, so the cell can be cleared.
            edit->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,9}")), edit));
            return edit;
        }
        case Column::Text:
            break;
    }
    auto* edit = new UpperLineEdit(parent);
    edit->setObjectName(QStringLiteral("textEditor"));
    if (col.maxLength > 0)
        edit->setMaxLength(col.maxLength);
    return edit;
}

void DetailGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const Column col = logic_.columns().value(index.column());
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (col.kind == Column::Lookup) {
            const QVariant key = index.data(Qt::EditRole);
            // Index 0 is the blank entry. It stays selected when the cell has no key or when no
            // choice has that key, which is why the search starts at 1.
            int found = 0;
            for (int i = 1; i < combo->count(); ++i)
                if (!key.isNull() && combo->itemData(i).toLongLong() == key.toLongLong())
                    found = i;
            combo->setCurrentIndex(found);
        } else {
            combo->setEditText(index.data(Qt::EditRole).toString());
        }
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(index.data(Qt::EditRole).toString());
}

void DetailGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const Column col = logic_.columns().value(index.column());
    QVariant value;
    // A lookup hands over the key of the chosen entry, a pick list its text. A date is read with
    // displayText, which keeps the blanks of the mask in place: an empty editor gives "  .  .
    // ", where text() would give "..".
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        value = col.kind == Column::Lookup ? combo->currentData() : QVariant(combo->currentText());
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        value = col.kind == Column::Date ? edit->displayText() : edit->text();
    // Leaving a cell unchanged does not put its row into edit.
    const QVariant before = index.data(Qt::EditRole);
    // Each kind has its own idea of equal. Lookup keys are compared as numbers, so a null key and
    // the blank entry both count as 0. An empty date editor still holds the dots of its mask and
    // would differ from an empty cell, so emptiness is tested first.
    bool unchanged = false;
    if (col.kind == Column::Lookup)
        unchanged = before.toLongLong() == value.toLongLong();
    else if (col.kind == Column::Date)
        unchanged = dates::isEmpty(value.toString()) ? before.toString().isEmpty() : before == value;
    else
        unchanged = before.toString() == value.toString();
    if (unchanged)
        return;
    model->setData(index, value, Qt::EditRole);
}

// ---------------------------------------------------------------- view

DetailTableView::DetailTableView(QWidget* parent) : QTableView(parent) {}

bool DetailTableView::event(QEvent* e)
{
    // Accepting the override makes Qt deliver the key to this table as an ordinary key press
    // instead of firing a shortcut bound to it elsewhere in the window.
    if (e->type() == QEvent::ShortcutOverride) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Left ||
            k == Qt::Key_Right) {
            e->accept();
            return true;
        }
    }
    return QTableView::event(e);
}

void DetailTableView::keyPressEvent(QKeyEvent* e)
{
    const QModelIndex current = currentIndex();
    const int k = e->key();
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && state() != EditingState) {
        // Enter walks the cells of the grid, never out of it.
        if (current.isValid()) {
            int row = current.row();
            int col = current.column() + 1;
            // With 4 columns, Enter in row 2, column 3 goes to row 3, column 0. On the last row
            // the row number is held, so the cursor returns to the first column of the same row.
            if (col >= model()->columnCount()) {
                col = 0;
                row = std::min(row + 1, model()->rowCount() - 1);
            }
            setCurrentIndex(model()->index(row, col));
        }
        e->accept();
        return;
    }
    if (k == Qt::Key_Escape && state() != EditingState) {
        // The callback tells whether a row is in edit. If none is, the ignored event travels on to
        // the parent widget. With no callback set, Escape always asks for a cancel.
        if (rowInEdit && !rowInEdit()) {
            e->ignore();  // nothing to take back: the form's Escape
            return;
        }
        emit cancelRequested();
        e->accept();
        return;
    }
    // Keys of the numeric pad carry an extra modifier; it is masked out so that its Insert and
    // Delete work like the main ones.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (state() != EditingState) {
        if (k == Qt::Key_Insert && mods == Qt::NoModifier) {
            emit newRowRequested();
            e->accept();
            return;
        }
        if (k == Qt::Key_Delete && mods == Qt::ControlModifier) {
            emit deleteRequested();
            e->accept();
            return;
        }
        if (((k == Qt::Key_F4 && mods == Qt::NoModifier) || (k == Qt::Key_Down && mods == Qt::AltModifier)) &&
            current.isValid() && (model()->flags(current) & Qt::ItemIsEditable)) {
            // The editor is created as a child of the viewport, so it is looked for there once
            // edit() has opened it. Only a combo box has a list to drop down; for other kinds the
            // key just starts editing.
            edit(current);
            for (QComboBox* list : viewport()->findChildren<QComboBox*>())
                if (list->isVisible())
                    list->showPopup();
            e->accept();
            return;
        }
    }
    // Down on the last line asks for a new row, and the blank line of an empty grid counts as the
    // last line too.
    if (k == Qt::Key_Down && e->modifiers() == Qt::NoModifier && current.isValid() &&
        current.row() == model()->rowCount() - 1 && state() != EditingState) {
        emit newRowAtEnd();
        e->accept();
        return;
    }
    // The base class would take a printable key on such a cell as a keyboard search and could move
    // the cursor to another row.
    const QString typed = e->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() && current.isValid() &&
        !(model()->flags(current) & Qt::ItemIsEditable)) {
        // A cell that cannot be typed into refuses the key.
        e->accept();
        return;
    }
    // The base class may leave an arrow key unaccepted at the edge of the table. Accepting it
    // afterwards keeps it from travelling up to the form, which could move the focus with it.
    QTableView::keyPressEvent(e);
    if (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Return ||
        k == Qt::Key_Enter)
        e->accept();
}

void DetailTableView::commitOpenEditor()
{
    if (state() != EditingState)
        return;
    // The editor is the direct child of the viewport, but the focus may sit in a widget inside it,
    // so the walk climbs to that child. If the focus is outside the viewport it ends at null and
    // nothing is committed.
    QWidget* w = QApplication::focusWidget();
    while (w && w->parentWidget() != viewport())
        w = w->parentWidget();
    if (!w)
        return;
    // As Enter in the editor does.
    commitData(w);
    // Closing comes after committing, since a closed editor takes its text with it.
    closeEditor(w, QAbstractItemDelegate::NoHint);
}

// ---------------------------------------------------------------- widget

namespace {
// The walk ends at the window, so a dialog opened with a grid as its parent counts as outside.
// Null, when the application loses the focus, gives false.
bool insideAnyGrid(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<DetailGridWidget*>(w))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}
}  // namespace

DetailGridWidget::DetailGridWidget(Context& ctx, db::Connection& c, FormState& s, FormView& view, details::Grid grid,
                                   QWidget* parent)
    : QWidget(parent), logic_(ctx, c, s, view, grid), s_(s)
{
    setObjectName(QStringLiteral("detailGrid_") + logic_.table());
    caption_ = new QLabel(logic_.caption(), this);
    caption_->setObjectName(QStringLiteral("caption"));
    caption_->hide();
    table_ = new DetailTableView(this);
    table_->setObjectName(QStringLiteral("table"));
    model_ = new DetailGridModel(logic_, this);
    table_->setModel(model_);
    table_->setItemDelegate(new DetailGridDelegate(logic_, table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectItems);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setStretchLastSection(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption_);
    layout->addWidget(table_);

    connect(table_, &QWidget::customContextMenuRequested, this, &DetailGridWidget::showMenu);
    connect(table_, &DetailTableView::newRowAtEnd, this, &DetailGridWidget::newRow);
    connect(table_, &DetailTableView::newRowRequested, this, &DetailGridWidget::newRow);
    connect(table_, &DetailTableView::deleteRequested, this, &DetailGridWidget::deleteRow);
    // A callback and not a signal, because the view needs the answer before it decides who gets
    // the Escape key.
    table_->rowInEdit = [this] { return logic_.editRow() >= 0; };
    table_->setAccessibleName(logic_.caption());
    table_->setAccessibleDescription(
        QStringLiteral("Yeni satır: Insert; satırı sil: Ctrl+Delete; liste: F4; menü: menü tuşu"));
    connect(table_, &DetailTableView::cancelRequested, this, &DetailGridWidget::cancelEdit);
    connect(table_, &QAbstractItemView::clicked, this, [this] { logic_.cellClicked(); });
    // This has to follow setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this, &DetailGridWidget::rowLeft);
    // The signal is application-wide, so each grid hears of every focus change and first sorts out
    // whether it is concerned.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const bool nowInside = now && (now == this || isAncestorOf(now));
        const bool oldInside = old && (old == this || isAncestorOf(old));
        if (nowInside) {
            s_.gridFocus = true;
            return;
        }
        if (!oldInside)
            return;
        // When the focus goes to another detail grid the flag stays on, whichever of the two grids
        // handles the signal first. The post that may follow is queued, so the model is not reset
        // in the middle of the focus change.
        if (!insideAnyGrid(now))
            s_.gridFocus = false;
        // Leaving the grid for another control of the form stores its edit,
        // as moving to another row does; a message box or a drop-down does not.
        if (now && now->window() == window() && !posting_ && logic_.editRow() >= 0)
            QMetaObject::invokeMethod(
                this, [this] { postEdit(); }, Qt::QueuedConnection);
    });
}

void DetailGridWidget::setCaptionShown(bool shown)
{
    caption_->setVisible(shown);
}

void DetailGridWidget::open(qint64 personKey)
{
    logic_.open(personKey);
    model_->refresh();
    // On a closed grid the model has no rows and moveTo does nothing.
    moveTo(0, 0);
}

void DetailGridWidget::close()
{
    logic_.close();
    model_->refresh();
}

void DetailGridWidget::reload()
{
    logic_.reload();
    model_->refresh();
    moveTo(logic_.rowCount() - 1, 0);
}

void DetailGridWidget::moveTo(int row, int column)
{
    if (model_->rowCount() == 0)
        return;
    // Callers may pass a row that no longer exists: with 3 rows shown, 7 becomes 2 and -1 becomes
    // 0.
    row = std::clamp(row, 0, model_->rowCount() - 1);
    column = std::clamp(column, 0, model_->columnCount() - 1);
    // Setting the current cell triggers rowLeft, which must not take this for the user leaving the
    // row. The old value is restored, not simply cleared, so a caller that is itself posting stays
    // protected.
    const bool was = posting_;
    posting_ = true;
    table_->setCurrentIndex(model_->index(row, column));
    posting_ = was;
}

bool DetailGridWidget::postEdit()
{
    // False means either that a post is already running or that the logic refused, so callers look
    // at editRow() to see whether the row is still in edit. The cursor is gone after the refresh
    // and is theirs to place.
    if (posting_)
        return false;
    posting_ = true;
    const bool ok = logic_.post();
    model_->refresh();
    posting_ = false;
    return ok;
}

void DetailGridWidget::cancelEdit()
{
    // Read before the refresh clears it. If the cancelled row was a new one and is gone, moveTo
    // brings the position back into range.
    const QModelIndex current = table_->currentIndex();
    logic_.cancel();
    model_->refresh();
    moveTo(current.row(), current.column());
}

void DetailGridWidget::rowLeft(const QModelIndex& current, const QModelIndex&)
{
    if (posting_ || logic_.editRow() < 0 || !current.isValid() || current.row() == logic_.editRow())
        return;
    const int targetRow = current.row();
    // Posting can shift the rows, so the target is remembered by key. If the row with key 812 was
    // number 4 and is number 3 after the post, the cursor goes to 3. Key 0 identifies no row, and
    // then the number is used.
    const qint64 targetKey = logic_.key(targetRow);
    const int column = current.column();
    // Queued because the view is still in the middle of changing its current cell, and posting
    // resets the model under it.
    QMetaObject::invokeMethod(
        this,
        [this, targetRow, targetKey, column] {
            // Another queued post, such as the one for a focus change, may have ended the edit in
            // the meantime.
            if (logic_.editRow() < 0)
                return;
            if (postEdit()) {
                const int r = targetKey != 0 ? logic_.rowOfKey(targetKey) : targetRow;
                moveTo(r, column);
            } else if (logic_.editRow() >= 0) {
                // Refused: the cursor stays on the row being edited.
                moveTo(logic_.editRow(), column);
            } else {
                // The post did not succeed, yet no row is in edit any more, so nothing holds the
                // cursor back.
                moveTo(targetRow, column);
            }
        },
        Qt::QueuedConnection);
}

void DetailGridWidget::commitEditor()
{
    table_->commitOpenEditor();
}

void DetailGridWidget::newRow()
{
    // Text in an open editor has to reach the logic first, or the refresh below would close the
    // editor and lose it.
    commitEditor();
    if (!logic_.editable())
        return;
    // Asking again while a new row is being edited leads back to that row instead of adding a
    // second one.
    if (logic_.editingNewRow()) {
        moveTo(logic_.editRow(), 0);
        return;
    }
    // Held over insert and refresh, so that cursor or focus changes they cause do not start a post
    // of their own.
    posting_ = true;
    const int row = logic_.insert();
    model_->refresh();
    posting_ = false;
    // A negative result means no row was added, and the cursor goes to the row still in edit. If
    // there is none either, -1 ends up at row 0.
    moveTo(row >= 0 ? row : logic_.editRow(), 0);
}

void DetailGridWidget::deleteRow()
{
    commitEditor();
    const QModelIndex current = table_->currentIndex();
    if (!current.isValid())
        return;
    posting_ = true;
    const bool removed = logic_.remove(current.row());
    model_->refresh();
    posting_ = false;
    moveTo(removed ? std::min(current.row(), logic_.rowCount() - 1) : current.row(), current.column());
}

void DetailGridWidget::showMenu(const QPoint& pos)
{
    // A read-only grid (the licences without the admin right) has no menu.
    if (!logic_.editable())
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("gridMenu"));
    QAction* del = menu.addAction(QStringLiteral("Sil"));
    QAction* add = menu.addAction(QStringLiteral("Yeni"));
    // The position only places the menu; "Sil" works on the current cell. Closing the menu without
    // a choice gives null, which matches neither action.
    QAction* chosen = menu.exec(table_->viewport()->mapToGlobal(pos));
    if (chosen == del)
        deleteRow();
    else if (chosen == add)
        newRow();
}

}  // namespace zep::person::ui
