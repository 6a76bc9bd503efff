#include "list/ui/tmusterigiris1.h"

#include "core/context.h"
#include "core/text.h"
#include "core/ui/announce.h"
#include "core/ui/flowlayout.h"
#include "core/ui/screenfit.h"
#include "list/texts.h"
#include "list/ui/gridkeys.h"
#include "list/ui/markdelegate.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace zep::list {

namespace {
// The club column of an office installation: as wide as the coach's.
constexpr int kOfficeClubWidth = 189;

QPushButton* button(QWidget* parent, QLayout* row, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

// Keeps the report previews from letting the list be used under them.
struct Disabled {
    // Works by scope: the destructor enables the widget again when the report returns and also
    // when it throws, so the window can't stay locked. It enables without looking at the earlier
    // state, so it suits only a widget that was enabled before.
    explicit Disabled(QWidget* w) : w_(w) { w_->setEnabled(false); }
    ~Disabled() { w_->setEnabled(true); }
    QWidget* w_;
};
}  // namespace

TMusteriGiris1::TMusteriGiris1(Context& ctx, db::Connection& c, QWidget* parent) : QDialog(parent), logic_(ctx, c)
{
    setObjectName(QStringLiteral("TMusteriGiris1"));
    setWindowTitle(texts::kCaption);
    resize(1100, 640);

    auto* top = new QHBoxLayout;
    nameLabel_ = new QLabel(QStringLiteral("Ad Soyad"), this);
    nameLabel_->setObjectName(QStringLiteral("nameLabel"));
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName(QStringLiteral("nameEdit"));
    nameEdit_->setMinimumWidth(220);
    numberLabel_ = new QLabel(QStringLiteral("Sicil No"), this);
    numberLabel_->setObjectName(QStringLiteral("numberLabel"));
    numberEdit_ = new QLineEdit(this);
    numberEdit_->setObjectName(QStringLiteral("numberEdit"));
    countLabel_ = new QLabel(this);
    countLabel_->setObjectName(QStringLiteral("countLabel"));
    markedLabel_ = new QLabel(this);
    markedLabel_->setObjectName(QStringLiteral("markedLabel"));
    top->addWidget(nameLabel_);
    top->addWidget(nameEdit_);
    top->addSpacing(16);
    top->addWidget(numberLabel_);
    top->addWidget(numberEdit_);
    top->addStretch();
    top->addWidget(markedLabel_);
    top->addSpacing(16);
    top->addWidget(countLabel_);

    // On a narrow screen (or at a large scale) the buttons go on two lines
    // rather than squeeze their captions.
    auto* buttons = new FlowLayout;
    QPushButton* find = button(this, buttons, "searchButton", QStringLiteral("Kayıt Bul"));
    QPushButton* add = button(this, buttons, "newButton", QStringLiteral("Yeni Kayıt"));
    QPushButton* general = button(this, buttons, "generalButton", QStringLiteral("Genel Rapor"));
    QPushButton* generalSheet = button(this, buttons, "generalExportButton", texts::kExportGeneralButton);
    QPushButton* registry = button(this, buttons, "registryButton", QStringLiteral("Sicil Raporu"));
    QPushButton* remove = button(this, buttons, "deleteButton", QStringLiteral("Kayıt Sil"));
    deleteMarked_ = button(this, buttons, "deleteMarkedButton", texts::kDeleteMarkedButton);
    examButton_ = button(this, buttons, "examButton", texts::kExamGip);
    QPushButton* sheet = button(this, buttons, "exportButton", texts::kExportButton);
    QPushButton* closer = button(this, buttons, "closeButton", QStringLiteral("Kapat"));

    selectAll_ = new QCheckBox(texts::kSelectAll, this);
    selectAll_->setObjectName(QStringLiteral("selectAllBox"));

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setModel(&logic_.model());
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setItemDelegateForColumn(PersonResultModel::Sec, new MarkDelegate(grid_));
    grid_->verticalHeader()->setDefaultSectionSize(20);
    // The list sorts itself (PersonList::sortBy); the view only shows which
    // column and which way.
    grid_->horizontalHeader()->setSectionsClickable(true);
    grid_->horizontalHeader()->setSortIndicatorShown(true);
    // The office's registry holds every club's persons: there the club is
    // what tells two of them apart, so its column is shown; a club's own
    // installation keeps the grid it always had.
    const bool office = ctx.installSettings.flag(QStringLiteral("role/federationOffice"));
    for (int col = 0; col < PersonResultModel::ColumnCount; ++col) {
        if (office && col == PersonResultModel::Klup)
            grid_->setColumnWidth(col, std::max(kOfficeClubWidth, grid_->horizontalHeader()->sectionSizeHint(col)));
        else if (PersonResultModel::shown(col))
            // Never narrower than the header's caption ("Lisans Numarası" was
            // cut), except the tick column, whose short caption fits its width.
            grid_->setColumnWidth(
                col, col == PersonResultModel::Sec
                         ? PersonResultModel::width(col)
                         : std::max(PersonResultModel::width(col), grid_->horizontalHeader()->sectionSizeHint(col)));
        else
            grid_->setColumnHidden(col, true);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->addWidget(selectAll_);
    layout->addWidget(grid_, 1);

    makeKeyboardReady(find, add, general, generalSheet, registry, sheet, closer);

    for (QLineEdit* edit : {nameEdit_, numberEdit_}) {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString& t) { criterionEdited(edit, t); });
    }
    connect(nameEdit_, &QLineEdit::textChanged, this, [this](const QString& t) { paintLabel(nameLabel_, t); });
    connect(numberEdit_, &QLineEdit::textChanged, this, [this](const QString& t) { paintLabel(numberLabel_, t); });
    nameLabel_->installEventFilter(this);
    numberLabel_->installEventFilter(this);
    paintLabel(nameLabel_, {});
    paintLabel(numberLabel_, {});

    connect(find, &QPushButton::clicked, this, &TMusteriGiris1::runSearch);
    connect(add, &QPushButton::clicked, this, [this] { logic_.newPerson(); });
    connect(general, &QPushButton::clicked, this, [this] { logic_.generalReport(); });
    connect(generalSheet, &QPushButton::clicked, this, [this] { logic_.exportGeneralList(); });
    connect(sheet, &QPushButton::clicked, this, [this] { logic_.exportPersons(); });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        logic_.sortBy(column);
        showResult();  // an unsortable column leaves the indicator where it was
    });
    connect(registry, &QPushButton::clicked, this, [this] { logic_.registryReport(); });
    connect(remove, &QPushButton::clicked, this, [this] { logic_.KayitSil(); });
    connect(deleteMarked_, &QPushButton::clicked, this, [this] { logic_.deleteMarked(); });
    connect(examButton_, &QPushButton::clicked, this, [this] { logic_.exam(); });
    connect(closer, &QPushButton::clicked, this, &QDialog::reject);
    connect(selectAll_, &QCheckBox::clicked, this, &TMusteriGiris1::selectAllClicked);
    // Ctrl+F: from anywhere in the window into the name criterion.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this), &QShortcut::activated, this, [this] {
        nameEdit_->setFocus(Qt::ShortcutFocusReason);
        nameEdit_->selectAll();
    });

    connect(&logic_, &PersonList::resultChanged, this, &TMusteriGiris1::showResult);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (!syncing_ && current.isValid())
            logic_.setCurrentRow(current.row());
    });
    // A double click in "Seç" toggles once: the view reports no second click
    // for the release that ends a double click.
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.column() == PersonResultModel::Sec)
            logic_.toggleMark(index.row());
    });
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.column() != PersonResultModel::Sec)
            logic_.openPerson(index.row());
    });
}

// The window from the keyboard and for a screen reader: the buttons' Alt
// keys underlined (none for "Kayıt Sil", which deletes), the criteria reached
// by their captions' keys and named by them, the grid's own keys, and widths
// that do not move when the counts change.
void TMusteriGiris1::makeKeyboardReady(QPushButton* find, QPushButton* add, QPushButton* general,
                                       QPushButton* generalSheet, QPushButton* registry, QPushButton* sheet,
                                       QPushButton* closer)
{
    const QList<QPair<QPushButton*, QString>> keyed = {
        {find, QStringLiteral("Kayıt &Bul")},        {add, QStringLiteral("&Yeni Kayıt")},
        {general, QStringLiteral("&Genel Rapor")},   {generalSheet, QStringLiteral("Genel Listeyi E&xcel'e Aktar")},
        {registry, QStringLiteral("&Sicil Raporu")}, {sheet, QStringLiteral("&Excel'e Aktar")},
        {closer, QStringLiteral("&Kapat")},
    };
    for (const auto& [button, text] : keyed) {
        if (QString(text).remove(u'&') != button->text())
            continue;  // another caption than the one the key was chosen for
        button->setText(text);
        button->setToolTip(button->toolTip().isEmpty()
                               ? QString(text).remove(u'&') + QStringLiteral(" (") +
                                     button->shortcut().toString(QKeySequence::NativeText) + u')'
                               : button->toolTip());
    }
    setExamCaption(examButton_->text());
    nameLabel_->setText(QStringLiteral("&Ad Soyad"));
    nameLabel_->setBuddy(nameEdit_);
    numberLabel_->setText(QStringLiteral("Sicil &No"));
    numberLabel_->setBuddy(numberEdit_);
    grid_->setAccessibleName(texts::kCaption);
    grid_->setAccessibleDescription(
        QStringLiteral("Enter: kişiyi açar; Boşluk: işareti değiştirir; Tab: listeden çıkar"));
    new GridKeys(
        grid_, [this](int row) { logic_.openPerson(row); }, [this](int row) { logic_.toggleMark(row); });

    // The counts have room for the largest registry, so that the criteria
    // beside them keep their width as the numbers change; row numbers (whose
    // width changes with the count) are not shown.
    const QFontMetrics fm(countLabel_->font());
    countLabel_->setMinimumWidth(fm.horizontalAdvance(texts::kCountPrefix + QStringLiteral("0000000")));
    markedLabel_->setMinimumWidth(fm.horizontalAdvance(texts::kMarkedPrefix + QStringLiteral("0000000")));
    countLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    markedLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLineEdit* edit : {nameEdit_, numberEdit_})
        edit->setSizePolicy(QSizePolicy::Preferred, edit->sizePolicy().verticalPolicy());
    grid_->verticalHeader()->hide();
    // "Seç" in full, whatever the scale of the screen.
    const QFontMetrics header(grid_->horizontalHeader()->font());
    const int margin = grid_->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid_->horizontalHeader());
    grid_->setColumnWidth(PersonResultModel::Sec,
                          std::max(PersonResultModel::width(PersonResultModel::Sec),
                                   header.horizontalAdvance(QStringLiteral("Seç")) + 2 * margin + 4));
}

void TMusteriGiris1::setHooks(ListHooks hooks)
{
    // Wraps a report hook so that the window is disabled for as long as the call lasts. An empty
    // hook is returned as it is: wrapped, it would look set to whoever tests it and fail only when
    // called. The wrapper captures this window, which also owns the logic_ it is handed to. Hooks
    // other than the two reports pass through unwrapped.
    auto shielded = [this](auto report) -> decltype(report) {
        if (!report)
            return report;
        return [this, report](const db::PersonSet& set, const QString& title, const QString& date) {
            Disabled off(this);
            report(set, title, date);
        };
    };
    hooks.registryReport = shielded(hooks.registryReport);
    hooks.generalReport = shielded(hooks.generalReport);
    logic_.setHooks(std::move(hooks));
}

void TMusteriGiris1::setExamCaption(const QString& caption)
{
    // Alt+M: "İmtihanı" begins with a letter a keyboard may not have.
    QString keyed = caption;
    const qsizetype exam = keyed.indexOf(QStringLiteral("İmtihanı"));
    if (exam >= 0)
        keyed.insert(exam + 1, u'&');
    examButton_->setText(keyed);
}

void TMusteriGiris1::setExamEnabled(bool enabled)
{
    examButton_->setEnabled(enabled);
}

void TMusteriGiris1::showEvent(QShowEvent* event)
{
    if (!sized_) {
        sized_ = true;
        fitToScreen(this, QSize(1100, 640));
    }
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;  // the window system showing it again, not an opening
    nameEdit_->clear();
    numberEdit_->clear();
    selectAll_->setChecked(false);
    logic_.open();
    selectAll_->setText(logic_.selectAllCaption());
    nameEdit_->setFocus();
}

// The close button's reject() ends up here, as do Escape and the title bar, so logic_ is closed at
// this one point rather than in each handler.
void TMusteriGiris1::done(int r)
{
    logic_.close();
    QDialog::done(r);
}

// Both criteria are passed on every search, so a box emptied since the last one can't leave its
// old text in force.
void TMusteriGiris1::runSearch()
{
    logic_.setNameCriterion(nameEdit_->text());
    logic_.setNumberCriterion(numberEdit_->text());
    logic_.search();
}

void TMusteriGiris1::criterionEdited(QLineEdit* edit, const QString& text)
{
    // Pasted text passes the same filter as typed keys.
    const QString upper = turkishUpper(text);
    if (upper != text) {
        // setText() puts the cursor at the end, so the position is kept and restored for someone
        // correcting the middle of a name. It sends no textEdited, so this method is not entered
        // again.
        const int pos = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(pos);
    }
    // An emptied box searches at once, with the other box's text still applied; other input is
    // left to logic_.typed(), which gets both texts.
    if (upper.isEmpty())
        runSearch();
    else
        logic_.typed({nameEdit_->text(), numberEdit_->text()});
}

// clear() sends no textEdited, so the search has to be started here. An already empty box returns
// early and spares a search that would change nothing.
void TMusteriGiris1::emptyByLabel(QLineEdit* edit)
{
    if (edit->text().isEmpty())
        return;
    edit->clear();
    runSearch();
}

// Red tells the user that this criterion holds text. The label's own palette is copied and changed
// in one role, which leaves its other colours as they were.
void TMusteriGiris1::paintLabel(QLabel* label, const QString& text)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, text.isEmpty() ? QColor(Qt::black) : QColor(Qt::red));
    label->setPalette(p);
}

void TMusteriGiris1::showResult()
{
    // A new count or a new number marked is said to a screen reader, which
    // does not read a label that changes beside the focus.
    const QString count = logic_.countText();
    const QString marked = logic_.markedText();
    if (count != countLabel_->text() && !count.isEmpty())
        announce(this, count);
    else if (marked != markedLabel_->text() && !marked.isEmpty() && !markedLabel_->text().isEmpty())
        announce(this, marked);
    countLabel_->setText(count);
    markedLabel_->setText(marked);
    deleteMarked_->setEnabled(logic_.markedCount() > 0);
    const SortOrder& order = logic_.sortOrder();
    grid_->horizontalHeader()->setSortIndicator(order.column,
                                                order.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    const int row = logic_.currentRow();
    syncing_ = true;
    if (row >= 0) {
        const QModelIndex at = logic_.model().index(row, PersonResultModel::AdSoyad);
        grid_->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        grid_->scrollTo(at);
    } else {
        grid_->selectionModel()->clear();
    }
    syncing_ = false;
}

void TMusteriGiris1::selectAllClicked(bool checked)
{
    logic_.setAllMarks(checked);
    // A box clicked over an empty list keeps its last state.
    selectAll_->setChecked(logic_.allMarksChecked());
    // The caption comes from logic_ and is read again once the marks have changed.
    selectAll_->setText(logic_.selectAllCaption());
}

bool TMusteriGiris1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == nameEdit_ || watched == numberEdit_)) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* edit = static_cast<QLineEdit*>(watched);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            runSearch();  // here Enter searches instead of moving on
            return true;
        }
        const QString typed = key->text();
        // Takes keys that produce exactly one character, and leaves Ctrl and Alt combinations to
        // the edit so that copy and paste keep working. Text that enters another way is
        // upper-cased in criterionEdited().
        if (typed.size() == 1 && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const QChar upper = turkishUpperKey(typed.at(0));
            if (upper != typed.at(0)) {
                // insert() replaces a selection just as typing does. Returning true then stops the
                // edit from adding the lower-case letter as well; a character without a different
                // upper form goes on to the edit untouched.
                edit->insert(QString(upper));
                emit edit->textEdited(edit->text());
                return true;
            }
        }
    }
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == nameLabel_) {
            emptyByLabel(nameEdit_);
            return true;
        }
        if (watched == numberLabel_) {
            emptyByLabel(numberEdit_);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace zep::list
