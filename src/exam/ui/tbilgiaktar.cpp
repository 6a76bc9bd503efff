/*
 * Builds and runs the exam dialog: a form on the left, the candidate grid and a web page view on
 * the right. The rules and the state live in ExamScreen; typed text goes straight into its form
 * through pointers, while buttons, menu entries and belt choices call its methods. The way back is
 * by signals: refresh, fillGrid and focusField read the logic's state again and show it. The
 * widgets are made late, so the methods that touch them call fillNow first. The flag filling_
 * marks selection changes made by the dialog itself, so that they are not reported back as the
 * user's.
 */
#include "exam/ui/tbilgiaktar.h"

#include "core/files.h"
#include "core/ui/busyanimation.h"
#include "core/ui/firstshow.h"
#include "exam/texts.h"
#include "person/ui/fieldset.h"
#include "person/ui/keyfilters.h"
#include "reports/ui/reports.h"
#include "web/pageview.h"
#include "web/ui/pagebrowser.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zep::exam {

namespace {

// The order is shared with the heading list and widths[] in build() and with cells[] in
// fillGrid(). A new column needs an entry in each of them, before ColumnCount.
enum Column { ColRegistry, ColName, ColOldBelt, ColNewBelt, ColLicence, ColPhoto, ColumnCount };

// Black is set explicitly because the labels keep their style sheet between refreshes: without it
// a red message would leave the next plain one red.
QString colourOf(Tone tone)
{
    switch (tone) {
        case Tone::Red:
            return QStringLiteral("color: red;");
        case Tone::Green:
            return QStringLiteral("color: green;");
        case Tone::Black:
            break;
    }
    return QStringLiteral("color: black;");
}

// The caption of the exam date: a double click puts today's date in.
class DateCaption : public QLabel {
public:
    DateCaption(const QString& text, std::function<void()> onDouble, QWidget* parent)
        : QLabel(text, parent), onDouble_(std::move(onDouble))
    {}

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        QLabel::mouseDoubleClickEvent(e);
        // The handler is tested because calling an empty std::function throws.
        if (e->button() == Qt::LeftButton && onDouble_)
            onDouble_();
    }

private:
    std::function<void()> onDouble_;
};

// The belt cells: a choice from the belt list, stored at once.
class BeltDelegate : public QStyledItemDelegate {
public:
    // One delegate serves both belt columns; setModelData tells them apart by the column of the
    // index.
    BeltDelegate(ExamScreen& logic, QObject* parent) : QStyledItemDelegate(parent), logic_(logic) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("beltChoice"));
        box->addItems(logic_.belts());
        box->setMaxVisibleItems(10);
        // Styles that drop a non-editable combo's list down as a menu (Fusion,
        // the desktop styles) show every entry and ignore the row count; a
        // plain list keeps it.
        box->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
        // The row is posted as soon as a belt is chosen.
        connect(box, &QComboBox::activated, this, [this, box] {
            // The order matters: commitData makes the view call setModelData while the box still
            // exists, then closeEditor lets it go. The casts are needed because createEditor is
            // const and the signals are not. Filling the box in setEditorData does not come here,
            // since activated is emitted for a user's choice and not for setCurrentIndex.
            emit const_cast<BeltDelegate*>(this)->commitData(box);
            emit const_cast<BeltDelegate*>(this)->closeEditor(box);
        });
        return box;
    }
    // The choice is as wide as its longest belt, also where the cell is narrower.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        QRect r = option.rect;
        // A cell 75 pixels wide whose box asks for 120 gets a box of 120, which covers part of the
        // cell to its right while it is open.
        r.setWidth(qMax(r.width(), editor->sizeHint().width()));
        editor->setGeometry(r);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        // A belt that is not in the list gives -1, which leaves the box without a choice. Its text
        // is then empty, and setModelData takes that as no change.
        box->setCurrentIndex(box->findText(index.data().toString()));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        const QString belt = box->currentText();
        // Choosing the belt already shown stores nothing, and neither does an editor that closes
        // without a choice.
        if (belt.isEmpty() || belt == index.data().toString())
            return;
        // The logic is asked first and the cell follows when it agrees; after a refusal the grid
        // keeps the old belt. The grid row serves as the candidate's index, because fillGrid puts
        // candidate r into row r.
        if (logic_.setBelt(index.row(), index.column() == ColNewBelt, belt))
            model->setData(index, belt);
    }

private:
    ExamScreen& logic_;
};

// The photo column: a small picture at the left of "VAR", or "-".
class PhotoDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QString mark = o.text;
        // With the text taken out, the style draws the cell's background and selection but no
        // words; the mark is then drawn by hand at its own place.
        o.text.clear();
        o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
        // The view uses the same painter for the cells that follow, so the pen and brush set here
        // must be put back.
        p->save();
        p->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        if (mark == text::kPhotoNo) {
            p->drawText(o.rect, Qt::AlignCenter, mark);
        } else {
            // The picture shrinks in low rows: a cell 20 pixels high gives min(16, 18) = 16, one
            // 14 high gives 12.
            const QRect icon(o.rect.left() + 1, o.rect.top() + 1, 16, qMin(16, o.rect.height() - 2));
            p->fillRect(icon, QColor(250, 250, 240));
            p->setPen(QColor(60, 90, 140));
            // An outline drawn with a one-pixel pen reaches one pixel beyond its rectangle at the
            // right and bottom, so the rectangle is made smaller to stay within the filled area.
            p->drawRect(icon.adjusted(0, 0, -1, -1));
            p->setBrush(QColor(60, 90, 140));
            // A head of 6 by 6 pixels and, below it, shoulders 10 wide. In a picture 16 high the
            // shoulders start at 9 and are 16 - 10 = 6 high.
            p->drawEllipse(QRect(icon.left() + 5, icon.top() + 2, 6, 6));
            p->drawRoundedRect(QRect(icon.left() + 3, icon.top() + 9, 10, icon.height() - 10), 2, 2);
            p->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
            // The 21 pixels are the 1 before the picture, its 16 and a gap of 4.
            p->drawText(o.rect.adjusted(21, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, mark);
        }
        p->restore();
    }
};

}  // namespace

// The logic exists from here on, the widgets do not. It can be given candidates and can emit
// signals before the first show, because the connected methods build the widgets when they need
// them.
TBilgiAktar::TBilgiAktar(Context& ctx, ExamScreen::ClubConnection club, QWidget* parent)
    : QDialog(parent), ctx_(ctx), logic_(new ExamScreen(ctx, std::move(club), this))
{
    setObjectName(QStringLiteral("BilgiAktar"));
    setWindowTitle(text::kCaption);
    setModal(true);

    // The logic asks for the preview through this callback, so the report window can have the
    // dialog as its parent without the logic knowing of any widget.
    logic_->setPreview(
        [this](db::Connection& c, const db::PersonSet& persons, const reports::ExamDetails& d,
               const reports::ExamBands& b) { reports::previewExamResultList(ctx_, c, persons, d, b, this); });
    resize(1180, 720);

    connect(logic_, &ExamScreen::changed, this, &TBilgiAktar::refresh);
    connect(logic_, &ExamScreen::candidatesReloaded, this, &TBilgiAktar::fillGrid);
    connect(logic_, &ExamScreen::focusRequested, this, &TBilgiAktar::focusField);

    // The screen is seen only after the login, when the person list opens it:
    // its widgets are made then (or when its logic first reports to them).
    fillOnFirstShow(this, [this] { build(); });
}

void TBilgiAktar::build()
{
    QWidget* details = buildDetails();

    grid_ = new QTableWidget(0, ColumnCount, this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setHorizontalHeaderLabels(
        {text::kColRegistry, text::kColName, text::kColOldBelt, text::kColNewBelt, text::kColLicence, text::kColPhoto});
    // The widths were made for a narrow 8-point system font; wider fonts get
    // them in proportion, so that seven digits fit. The belt columns are sized
    // to the belt names when the list is known (sizeBeltColumns), and the name
    // takes the room the grid has beyond the others.
    const int widths[] = {60, 211, 75, 75, 92, 51};
    // The factor is the font's average character width over 5, never below 1. An average of 7
    // gives 1.4: the name column goes from 211 to 295 and the licence column from 92 to 128, the
    // fractions being cut off.
    const double scale = qMax(1.0, grid_->fontMetrics().averageCharWidth() / 5.0);
    for (int i = 0; i < ColumnCount; ++i) {
        // Kept because sizeBeltColumns later uses these as the least widths; the stretched name
        // column does not keep the width set here.
        baseWidths_[i] = int(widths[i] * scale);
        grid_->setColumnWidth(i, baseWidths_[i]);
    }
    grid_->horizontalHeader()->setMinimumSectionSize(int(40 * scale));
    grid_->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // These triggers apply to the whole grid; what confines editing to the belt columns is the
    // item flag that fillGrid takes away from the other cells.
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed);
    // The grid does not take ownership of a column's delegate, so the delegates get it as their
    // parent and are deleted with it.
    auto* belts = new BeltDelegate(*logic_, grid_);
    grid_->setItemDelegateForColumn(ColOldBelt, belts);
    grid_->setItemDelegateForColumn(ColNewBelt, belts);
    grid_->setItemDelegateForColumn(ColPhoto, new PhotoDelegate(grid_));
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    grid_->setMinimumSize(600, 260);

    photoMenu_ = new QMenu(this);
    photoMenu_->setObjectName(QStringLiteral("PopupMenu1"));
    photoMenu_->addAction(text::kAddPhoto, logic_, &ExamScreen::addPhoto)->setObjectName(QStringLiteral("addPhoto"));
    photoMenu_->addAction(text::kShowPhoto, logic_, &ExamScreen::showPhoto)->setObjectName(QStringLiteral("showPhoto"));
    photoMenu_->addAction(text::kDeletePhoto, logic_, &ExamScreen::deletePhoto)
        ->setObjectName(QStringLiteral("deletePhoto"));
    // The menu's actions carry no row and work on the logic's current one. The cell under the
    // pointer is therefore made current first, which reaches the logic through currentCellChanged.
    // A click beside the rows leaves the current row as it was. The position is in viewport
    // coordinates, hence the mapping through the viewport.
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex i = grid_->indexAt(at);
        if (i.isValid())
            grid_->setCurrentCell(i.row(), i.column());
        photoMenu_->popup(grid_->viewport()->mapToGlobal(at));
    });
    // Refilling the grid can move or clear the current cell. Without the test on filling_ those
    // steps would overwrite the logic's row before fillGrid had put it back.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (!filling_)
            logic_->setCurrentRow(row);
    });
    // The row is set first because gridDoubleClicked is told just whether the photo column was
    // hit.
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        logic_->setCurrentRow(row);
        logic_->gridDoubleClicked(column == ColPhoto);
    });

    auto* pageCaption = new QLabel(text::kWebWindow, this);
    auto* page = new web::PageBrowser(logic_->pageView(), this);
    page->setObjectName(QStringLiteral("WebBrowser1"));
    page->setMinimumHeight(160);

    auto* right = new QVBoxLayout;
    right->addWidget(grid_, 3);
    right->addWidget(pageCaption);
    right->addWidget(page, 2);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(details);
    layout->addLayout(right, 1);
}

// Makes a field and ties it to the form: fields_ finds it by Field for the focus, targets_ finds
// the string it edits for pushForm. The target is written at each change of text, so it must stay
// at the same address as long as the field lives. A maxLength of 0 keeps QLineEdit's own limit.
QLineEdit* TBilgiAktar::addEdit(Field field, const char* name, QString* target, bool upper, int maxLength)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    if (upper)
        e->installEventFilter(new person::ui::UpperCaseFilter(e));
    e->installEventFilter(new person::ui::NavigationFilter(this, {}));
    fields_.insert(field, e);
    targets_.insert(e, target);
    // A masked field returns its dots from text() even when nothing is typed, so dates are read
    // through dateText. The mask is looked up at each change, not once, because addDate sets it
    // after this connection is made.
    connect(e, &QLineEdit::textChanged, this,
            [e, target] { *target = e->inputMask().isEmpty() ? e->text() : person::ui::dateText(e); });
    return e;
}

QLineEdit* TBilgiAktar::addDate(Field field, const char* name, QString* target)
{
    QLineEdit* e = addEdit(field, name, target, false, 10);
    // Each 9 stands for a digit, and the blank after the semicolon is shown where none is typed
    // yet. The mask is 10 characters long, like the limit given above.
    e->setInputMask(QStringLiteral("99.99.9999; "));
    return e;
}

QWidget* TBilgiAktar::buildDetails()
{
    // A reference into the logic, not a copy: the addresses taken from it below are what the
    // fields write to.
    ExamForm& f = logic_->form();
    auto* box = new QWidget(this);
    auto* g = new QGridLayout(box);
    g->setContentsMargins(0, 0, 0, 0);
    g->setVerticalSpacing(3);
    int row = 0;
    auto caption = [&](const QString& text) {
        auto* l = new QLabel(text, box);
        g->addWidget(l, row, 0);
        return l;
    };
    // Adds a caption and its widget as one row and moves on to the next; caption() alone does not
    // advance the row. Both widgets are returned so that a row can be hidden whole.
    auto line = [&](const QString& text, QWidget* w) {
        QLabel* l = caption(text);
        l->setBuddy(w);
        g->addWidget(w, row, 1, 1, 2);
        ++row;
        return QList<QWidget*>{l, w};
    };

    region_ = new QLabel(box);
    region_->setObjectName(QStringLiteral("regionLabel"));
    club_ = new QLabel(box);
    club_->setObjectName(QStringLiteral("clubLabel"));
    QFont bold = region_->font();
    bold.setBold(true);
    region_->setFont(bold);
    club_->setFont(bold);
    club_->setWordWrap(true);
    g->addWidget(region_, row++, 0, 1, 3);
    g->addWidget(club_, row++, 0, 1, 3);

    // This row is laid out by hand because it holds three cells, with the candidate count beside
    // the date, where line() would let the field take both columns.
    auto* dateCaption = new DateCaption(
        text::kExamDate, [this] { logic_->putToday(); }, box);
    dateCaption->setObjectName(QStringLiteral("examDateCaption"));
    g->addWidget(dateCaption, row, 0);
    QLineEdit* date = addDate(Field::ExamDate, "examDate", &f.examDate);
    dateCaption->setBuddy(date);
    g->addWidget(date, row, 1);
    count_ = new QLabel(text::kCountPrefix + u'0', box);
    count_->setObjectName(QStringLiteral("countLabel"));
    g->addWidget(count_, row, 2);
    ++row;

    line(text::kHeadName, addEdit(Field::HeadName, "headName", &f.headName));
    line(text::kRegistry, addEdit(Field::HeadRegistry, "headRegistry", &f.headRegistry, true, 7));
    line(text::kDan, addEdit(Field::HeadDan, "headDan", &f.headDan));
    line(text::kCertificate, addEdit(Field::HeadCertificate, "headCertificate", &f.headCertificate));
    line(text::kRepresentative, addEdit(Field::Representative, "representative", &f.representative));

    // Edition "028": the payment rows stand in place of the first member's.
    {
        auto* payCaption = new person::ui::ClickLabel(text::kPayment, box);
        g->addWidget(payCaption, row, 0);
        auto* choices = new QWidget(box);
        auto* h = new QHBoxLayout(choices);
        h->setContentsMargins(0, 0, 0, 0);
        bank_ = new QRadioButton(text::kBank, choices);
        bank_->setObjectName(QStringLiteral("bankChoice"));
        post_ = new QRadioButton(text::kPost, choices);
        post_->setObjectName(QStringLiteral("postChoice"));
        h->addWidget(bank_);
        h->addWidget(post_);
        h->addStretch(1);
        payment_ = new QButtonGroup(this);
        payment_->addButton(bank_);
        payment_->addButton(post_);
        g->addWidget(choices, row, 1, 1, 2);
        ++row;
        // An exclusive group does not let its checked button be unchecked, so exclusiveness is
        // lifted for a moment. The form is cleared separately because, with no button checked,
        // nothing toggles and the handler below does not run.
        connect(payCaption, &person::ui::ClickLabel::clicked, this, [this] {
            payment_->setExclusive(false);
            bank_->setChecked(false);
            post_->setChecked(false);
            payment_->setExclusive(true);
            logic_->form().paymentMethod.clear();
        });
        // Changing from one choice to the other toggles both buttons and runs this twice. It reads
        // both states instead of the button that was toggled, so the result does not depend on the
        // order.
        connect(payment_, &QButtonGroup::buttonToggled, this, [this] {
            logic_->form().paymentMethod = bank_->isChecked()   ? text::kBank
                                           : post_->isChecked() ? text::kPost
                                                                : QString();
        });
        paymentRows_ << payCaption << choices;
        paymentRows_ << line(text::kReceiptDate, addDate(Field::ReceiptDate, "receiptDate", &f.receiptDate));
        paymentRows_ << line(text::kReceiptDescription,
                             addEdit(Field::None, "receiptDescription", &f.receiptDescription));
        // The receipt description has no Field of its own, and addEdit filed it under None. Taking
        // that entry out keeps a request for None from finding it; its entry in targets_ stays, so
        // the text is still kept in step.
        fields_.remove(Field::None);
    }

    const Field names[] = {Field::Member1Name, Field::Member2Name, Field::Member3Name};
    const Field regs[] = {Field::Member1Registry, Field::Member2Registry, Field::Member3Registry};
    const Field dans[] = {Field::Member1Dan, Field::Member2Dan, Field::Member3Dan};
    for (int i = 0; i < 3; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        Member& m = f.members[i];
        // The name is a pointer into a temporary byte array, which lives until the end of this
        // statement. That is enough, since addEdit copies it into the object name and does not
        // keep the pointer.
        memberRows_[i] << line(text::kMember + QString::number(i + 1),
                               addEdit(names[i], QByteArray("member" + n + "Name").constData(), &m.name));
        memberRows_[i] << line(
            text::kRegistry, addEdit(regs[i], QByteArray("member" + n + "Registry").constData(), &m.registry, true, 7));
        memberRows_[i] << line(
            text::kDan, addEdit(dans[i], QByteArray("member" + n + "Dan").constData(), &m.dan, true, i == 0 ? 50 : 0));
    }

    // The note: one line, typed as it is, and Enter does not leave it.
    note_ = new QLineEdit(box);
    note_->setObjectName(QStringLiteral("note"));
    // The note does not go through addEdit, so it is in neither table: it needs its own connection
    // here and its own comparison in pushForm.
    connect(note_, &QLineEdit::textChanged, this, [this](const QString& t) { logic_->form().note = t; });
    line(text::kNote, note_);

    status_ = new QLabel(box);
    status_->setObjectName(QStringLiteral("lblDurum"));
    status_->setAlignment(Qt::AlignCenter);
    QFont large = status_->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.3);
    status_->setFont(large);
    instruction_ = new QLabel(box);
    instruction_->setObjectName(QStringLiteral("lblAciklama"));
    instruction_->setWordWrap(true);
    instruction_->setAlignment(Qt::AlignCenter);
    // Room for one line of status and two of instruction is reserved, so that the rows below do
    // not jump when short messages come and go. A line spacing of 20 gives 24 and 44 pixels.
    status_->setMinimumHeight(status_->fontMetrics().lineSpacing() + 4);
    instruction_->setMinimumHeight(instruction_->fontMetrics().lineSpacing() * 2 + 4);
    instruction_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    g->addWidget(status_, row++, 0, 1, 3);
    g->addWidget(instruction_, row++, 0, 1, 3);

    // Below the instruction that asks for it ("Lütfen aşağıdan sürücüyü seçiniz").
    drives_ = new QComboBox(box);
    drives_->setObjectName(QStringLiteral("DriveComboBox1"));
    drives_->installEventFilter(new person::ui::NavigationFilter(this, {}));
    line(text::kDrive, drives_);
    // The letter comes from the item's data, not from its text, which has a colon added. No item
    // gives a null QChar, which refresh also takes as no drive.
    connect(drives_, &QComboBox::activated, this,
            [this](int index) { logic_->chooseDrive(index >= 0 ? drives_->itemData(index).toChar() : QChar()); });

    wait_ = new QLabel(box);
    wait_->setObjectName(QStringLiteral("waitLabel"));
    wait_->setAlignment(Qt::AlignCenter);
    wait_->setWordWrap(true);
    animation_ = new BusyAnimation(box);
    animation_->setObjectName(QStringLiteral("Animate1"));
    QSizePolicy keep = animation_->sizePolicy();
    // The hidden animation keeps its place, so the waiting text beside it does not change width
    // when the animation starts or stops.
    keep.setRetainSizeWhenHidden(true);
    animation_->setSizePolicy(keep);
    loadAnimationFile(*animation_, ctx_.host(fixed::kAnimationFile));
    animation_->hide();
    auto* waitRow = new QHBoxLayout;
    waitRow->addWidget(wait_, 1);
    waitRow->addWidget(animation_);
    g->addLayout(waitRow, row++, 0, 1, 3);

    web_ = new QPushButton(text::kWeb, box);
    web_->setObjectName(QStringLiteral("webButton"));
    list_ = new QPushButton(text::kList, box);
    list_->setObjectName(QStringLiteral("listButton"));
    close_ = new QPushButton(text::kClose, box);
    close_->setObjectName(QStringLiteral("closeButton"));
    // Push buttons in a QDialog are automatic defaults unless told otherwise, and Enter in a text
    // field such as the note could then press one and start a transfer.
    for (QPushButton* b : {web_, list_, close_})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(web_);
    buttons->addWidget(list_);
    buttons->addWidget(close_);
    g->addLayout(buttons, row++, 0, 1, 3);
    // The empty row after the last one takes the spare height and so holds the form together at
    // the top.
    g->setRowStretch(row, 1);
    g->setColumnStretch(1, 1);
    box->setMinimumWidth(400);

    connect(list_, &QPushButton::clicked, logic_, &ExamScreen::listAndTransfer);
    connect(web_, &QPushButton::clicked, logic_, &ExamScreen::webTransfer);
    // close() reaches reject() through QDialog's close event, so this button asks the logic just
    // as the title bar does.
    connect(close_, &QPushButton::clicked, this, &QDialog::close);
    // From the event loop, not from inside the end of the post that raised it.
    connect(logic_, &ExamScreen::closeDue, this, &TBilgiAktar::reject, Qt::QueuedConnection);
    return box;
}

// Returns null for a Field without an entry, such as None or Grid.
QWidget* TBilgiAktar::fieldWidget(Field field)
{
    fillNow(this);
    return fields_.value(field);
}

void TBilgiAktar::openFor(const db::PersonSet& candidates, const db::PersonSet& persons)
{
    // The candidates must be set before exec(), because showing the dialog runs logic_->open()
    // from showEvent.
    logic_->setCandidates(candidates, persons);
    exec();
}

void TBilgiAktar::showEvent(QShowEvent* event)
{
    fillNow(this);
    QDialog::showEvent(event);
    // A window restored from a minimised state is not opened again.
    if (event->spontaneous())
        return;
    // The payment rows and the rows of all three members exclude each other. Both sets exist and
    // stay tied to the form; just their visibility differs.
    const bool payment = logic_->paymentRows();
    for (QWidget* w : paymentRows_)
        w->setVisible(payment);
    for (int i = 0; i < 3; ++i)
        for (QWidget* w : memberRows_[i])
            w->setVisible(!payment);
    // open() comes before the reading methods, so that they show the state it leaves. The drives
    // are filled before refresh(), which selects one by its position in that list, and the focus
    // comes last, when the right rows are visible.
    logic_->open();
    fillDrives();
    fillGrid();
    pushForm();
    refresh();
    focusField(Field::ExamDate);
}

void TBilgiAktar::fillDrives()
{
    fillNow(this);
    QSignalBlocker block(drives_);
    drives_->clear();
    // The items keep the order of logic_->drives(), on which the index in refresh() depends.
    for (QChar l : logic_->drives())
        drives_->addItem(QString(l) + u':', QVariant::fromValue(l));
}

void TBilgiAktar::sizeBeltColumns()
{
    // Wide enough for the caption and for every belt of the list as a cell
    // shows it: the text and the cell's margins (the choice that edits a cell
    // may stand out over its neighbour while it is open).
    const int margins = 2 * (grid_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid_) + 1) + 4;
    const QHeaderView* header = grid_->horizontalHeader();
    for (int column : {ColOldBelt, ColNewBelt}) {
        int width = qMax(baseWidths_[column], header->sectionSizeHint(column));
        for (const QString& belt : logic_->belts())
            width = qMax(width, grid_->fontMetrics().horizontalAdvance(belt) + margins);
        grid_->setColumnWidth(column, width);
    }
    // The name takes what the others leave, never less than its own width:
    // the grid (and with it the window) grows instead.
    int wanted = baseWidths_[ColName] + grid_->verticalHeader()->sizeHint().width() + 2 * grid_->frameWidth() +
                 grid_->verticalScrollBar()->sizeHint().width();
    // The name is left out because its present width is the stretched one; counting it would turn
    // the current window width into the new minimum.
    for (int column = 0; column < ColumnCount; ++column)
        if (column != ColName)
            wanted += grid_->columnWidth(column);
    grid_->setMinimumWidth(qMax(600, wanted));
}

void TBilgiAktar::fillGrid()
{
    fillNow(this);
    sizeBeltColumns();
    // Set until the current cell has been restored below, so that the row changes in between do
    // not reach the logic.
    filling_ = true;
    const QList<Candidate>& rows = logic_->candidates();
    grid_->clearContents();
    grid_->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const Candidate& k = rows[r];
        // The order must be that of the Column enum, since the inner loop uses the column number
        // as the index.
        const QString cells[] = {k.registry, k.name,    k.oldBelt,
                                 k.newBelt,  k.licence, k.photo ? text::kPhotoYes : text::kPhotoNo};
        for (int c = 0; c < ColumnCount; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c != ColOldBelt && c != ColNewBelt)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (c == ColRegistry || c == ColPhoto)
                item->setTextAlignment(Qt::AlignCenter);
            grid_->setItem(r, c, item);
        }
    }
    // The column the user was in is kept; currentColumn() is -1 when there was none, and the first
    // column is taken then.
    if (logic_->currentRow() >= 0)
        grid_->setCurrentCell(logic_->currentRow(), qMax(0, grid_->currentColumn()));
    filling_ = false;
}

// Brings the form's strings into the fields, the opposite way to the connections made in addEdit.
// It also runs from refresh().
void TBilgiAktar::pushForm()
{
    fillNow(this);
    for (auto it = targets_.cbegin(); it != targets_.cend(); ++it) {
        QLineEdit* e = it.key();
        // Held as a copy because setText below emits textChanged, which writes to the very string
        // this comes from.
        const QString value = *it.value();
        const QString shown = e->inputMask().isEmpty() ? e->text() : person::ui::dateText(e);
        // A field that already shows the value is left alone: setText would move the cursor to the
        // end and drop the selection while someone is typing.
        if (shown != value)
            e->setText(value);
    }
    if (note_->text() != logic_->form().note)
        note_->setText(logic_->form().note);
}

void TBilgiAktar::refresh()
{
    fillNow(this);
    region_->setText(logic_->region());
    club_->setText(logic_->clubName());
    count_->setText(logic_->countText());
    status_->setText(logic_->status());
    status_->setStyleSheet(colourOf(logic_->statusTone()));
    instruction_->setText(logic_->instruction());
    instruction_->setStyleSheet(colourOf(logic_->instructionTone()));
    wait_->setText(logic_->waitText());
    list_->setEnabled(logic_->listEnabled());
    drives_->setEnabled(logic_->driveEnabled());
    {
        // The selection shown here comes from the logic, so the box's signals are held back while
        // it is set.
        QSignalBlocker block(drives_);
        // No drive gives -1, an empty box. A drive that is no longer in the list gives the same,
        // because indexOf returns -1 for it.
        drives_->setCurrentIndex(logic_->drive().isNull() ? -1 : logic_->drives().indexOf(logic_->drive()));
    }
    if (logic_->animationRunning()) {
        animation_->show();
        animation_->start();
    } else {
        animation_->stop();
        animation_->hide();
    }
    pushForm();
    const int row = logic_->currentRow();
    // The logic may have moved to another candidate. The row is checked against the grid, which
    // can still hold fewer rows than the logic, and an unchanged row is skipped so that the cell
    // is not set again.
    if (row >= 0 && row < grid_->rowCount() && row != grid_->currentRow()) {
        filling_ = true;
        grid_->setCurrentCell(row, qMax(0, grid_->currentColumn()));
        filling_ = false;
    }
}

void TBilgiAktar::focusField(Field field)
{
    fillNow(this);
    // The grid is not in fields_ and is picked by hand. A Field without a widget gives null, and
    // one in a hidden row is passed over; in both cases the focus stays where it is.
    QWidget* w = field == Field::Grid ? grid_ : fields_.value(field);
    if (w && w->isVisible())
        w->setFocus(Qt::OtherFocusReason);
}

// Escape, the title bar, the close button and the logic's closeDue all end here. While
// requestClose() answers false the dialog stays open, so the logic can hold it until a running
// step is over.
void TBilgiAktar::reject()
{
    fillNow(this);
    if (logic_->requestClose())
        QDialog::reject();
}

}  // namespace zep::exam
