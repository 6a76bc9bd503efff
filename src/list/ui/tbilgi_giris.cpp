/*
 * Asks for the details of a grade in a modal window whose rules live in logic_. start() opens a
 * request there and toFields() shows its state; on "Tamam" fromFields() copies the entries back
 * and logic_ decides whether the window may close. The belt is the exception, written to logic_ as
 * soon as it is picked. Enter moves through the fields by way of eventFilter() and nextAfter().
 * installEntryDialogs() makes this window and the licence window available to the prompts.
 */
#include "list/ui/tbilgi_giris.h"

#include "core/context.h"
#include "core/dates.h"
#include "core/ui/qtprompts.h"
#include "list/ui/tbilgi_giris_1.h"
#include "person/ui/details/upperlineedit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace zep::list {

namespace {
// A maxLength of 0 sets no limit and leaves the line edit's own default.
QLineEdit* upperEdit(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new person::ui::UpperLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}
}  // namespace

// The window flags leave a title bar without a close button.
TBilgi_Giris::TBilgi_Giris(Context& ctx, db::Connection& c, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), logic_(ctx.prompts, c)
{
    setObjectName(QStringLiteral("TBilgi_Giris"));
    setWindowTitle(QStringLiteral("Giriş"));
    setModal(true);

    prompt_ = new QLabel(this);
    prompt_->setObjectName(QStringLiteral("prompt"));
    prompt_->setAlignment(Qt::AlignCenter);
    prompt_->setWordWrap(true);

    beltLabel_ = new QLabel(QStringLiteral("Kuşak"), this);
    belt_ = upperEdit(this, "beltEdit", 30);
    // The belt is chosen from the list beside it and never typed, so fromFields() has no need to
    // read it back.
    belt_->setReadOnly(true);
    beltPick_ = new QComboBox(this);
    beltPick_->setObjectName(QStringLiteral("beltPick"));
    placeLabel_ = new QLabel(QStringLiteral("Verildiği Yer"), this);
    place_ = upperEdit(this, "placeEdit", 0);
    date_ = new QLineEdit(this);
    date_->setObjectName(QStringLiteral("dateEdit"));
    // Nine stands for a required digit, and the blank after the semicolon is what an empty place
    // shows.
    date_->setInputMask(QStringLiteral("99.99.9999; "));
    numberLabel_ = new QLabel(QStringLiteral("No"), this);
    number_ = upperEdit(this, "numberEdit", 0);
    diploma_ = upperEdit(this, "diplomaEdit", 30);
    lastLabel_ = new QLabel(QStringLiteral("Vize Yılı"), this);
    last_ = upperEdit(this, "lastEdit", 30);
    stylePick_ = new QComboBox(this);
    stylePick_->setObjectName(QStringLiteral("stylePick"));
    ok_ = new QPushButton(QStringLiteral("Tamam"), this);
    ok_->setObjectName(QStringLiteral("okButton"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("İptal"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));

    auto* beltRow = new QHBoxLayout;
    beltRow->addWidget(belt_, 1);
    beltRow->addWidget(beltPick_, 1);
    auto* lastRow = new QHBoxLayout;
    lastRow->addWidget(last_, 1);
    lastRow->addWidget(stylePick_, 1);
    auto* form = new QFormLayout;
    form->addRow(beltLabel_, beltRow);
    form->addRow(placeLabel_, place_);
    form->addRow(new QLabel(QStringLiteral("Tarih"), this), date_);
    form->addRow(numberLabel_, number_);
    form->addRow(new QLabel(QStringLiteral("Dip. Tarih ve No"), this), diploma_);
    form->addRow(lastLabel_, lastRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* top = new QVBoxLayout(this);
    top->addWidget(prompt_);
    top->addLayout(form);
    top->addLayout(buttons);

    // Enter is redirected for these fields alone; the buttons are left out, so Enter on a focused
    // button still presses it.
    for (QWidget* w : {static_cast<QWidget*>(belt_), static_cast<QWidget*>(beltPick_), static_cast<QWidget*>(place_),
                       static_cast<QWidget*>(date_), static_cast<QWidget*>(number_), static_cast<QWidget*>(diploma_),
                       static_cast<QWidget*>(last_), static_cast<QWidget*>(stylePick_)})
        w->installEventFilter(this);

    // activated comes only from a choice by the user, so refilling the list in toFields() does not
    // run this. Entry 0 is the blank one, hence the shift: entry 1 is the first belt, and the
    // blank is passed on as -1.
    connect(beltPick_, &QComboBox::activated, this, [this](int i) {
        logic_.pickBelt(i - 1);
        belt_->setText(logic_.belt);
        place_->setFocus();
    });
    connect(stylePick_, &QComboBox::activated, this, [this](int i) {
        // Unlike the belt's, the blank entry here leaves the text as it is.
        if (i > 0)
            last_->setText(stylePick_->itemText(i));
        ok_->setFocus();
    });
    connect(ok_, &QPushButton::clicked, this, &TBilgi_Giris::okClicked);
    // The logic is told before the window closes, because showGradeDialog() reads the answer and
    // not the result of exec().
    connect(cancel_, &QPushButton::clicked, this, [this] {
        logic_.cancel();
        reject();
    });
}

void TBilgi_Giris::start(const GradeRequest& request)
{
    logic_.open(request);
    toFields();
}

void TBilgi_Giris::toFields()
{
    const GradeRequest& r = logic_.request();
    // The prompt breaks its lines with a carriage return, while the label needs a line feed; the
    // request is const, so a copy is changed.
    prompt_->setText(QString(r.prompt).replace(u'\r', u'\n'));
    beltLabel_->setVisible(r.showBelt);
    belt_->setVisible(r.showBelt);
    beltPick_->setVisible(r.showBelt);
    beltPick_->clear();
    // The blank first entry shows that nothing is picked yet; the handler in the constructor
    // counts on it being there.
    beltPick_->addItem(QString());
    for (const GradeDialog::Belt& b : logic_.belts())
        beltPick_->addItem(b.name);
    belt_->setText(logic_.belt);
    placeLabel_->setText(r.placeCaption);
    place_->setReadOnly(r.placeReadOnly);
    place_->setText(logic_.place);
    // The date starts empty for each request instead of being taken from logic_.
    date_->setText(QString());
    numberLabel_->setVisible(r.showNumber);
    number_->setVisible(r.showNumber);
    number_->setText(logic_.number);
    diploma_->setText(logic_.diploma);
    lastLabel_->setText(r.lastCaption);
    lastLabel_->setVisible(r.showLast);
    last_->setVisible(r.showLast);
    // When the last field is a style, it is filled from the list beside it and cannot be typed in.
    last_->setReadOnly(r.lastIsStyle);
    last_->setText(logic_.last);
    stylePick_->setVisible(r.showLast && r.lastIsStyle);
    stylePick_->clear();
    stylePick_->addItem(QString());
    stylePick_->addItems(logic_.styles());
    // This has to follow the changes of visibility above. The window is not on screen yet, but Qt
    // remembers the field and gives it the focus once shown.
    fieldWidget(logic_.firstField())->setFocus();
}

void TBilgi_Giris::fromFields()
{
    logic_.place = place_->text();
    // displayText() keeps the blanks of places not filled in, so the date has its ten characters
    // even when incomplete; text() would drop them and return ".." for an empty one.
    logic_.date = date_->displayText();
    logic_.number = number_->text();
    logic_.diploma = diploma_->text();
    logic_.last = last_->text();
}

// Belt and style lead to their pick lists, as the line edits beside them are read-only then. Place
// and None both end at the place field, so the result is never null.
QWidget* TBilgi_Giris::fieldWidget(GradeDialog::Field f) const
{
    switch (f) {
        case GradeDialog::Field::Belt:
            return beltPick_;
        case GradeDialog::Field::Date:
            return date_;
        case GradeDialog::Field::Number:
            return number_;
        case GradeDialog::Field::Diploma:
            return diploma_;
        case GradeDialog::Field::Last:
            return logic_.request().lastIsStyle ? static_cast<QWidget*>(stylePick_) : last_;
        case GradeDialog::Field::Place:
        case GradeDialog::Field::None:
            break;
    }
    return place_;
}

void TBilgi_Giris::okClicked()
{
    fromFields();
    if (logic_.accept()) {
        accept();
        return;
    }
    // A refused entry keeps the window open with what was typed, and the focus goes to the field
    // logic_ names, unless this request hides it.
    if (QWidget* w = fieldWidget(logic_.focus()); w && w->isVisible())
        w->setFocus();
}

// Gives the field Enter leads to, passing over those the request hides. From the date without a
// number field it goes straight to the last field, or to "Tamam" if that is hidden too.
QWidget* TBilgi_Giris::nextAfter(QWidget* w) const
{
    const GradeRequest& r = logic_.request();
    QWidget* lastField = r.lastIsStyle ? static_cast<QWidget*>(stylePick_) : last_;
    if (w == belt_ || w == beltPick_)
        return place_;
    if (w == place_)
        return date_;
    if (w == date_)
        return r.showNumber ? number_ : (r.showLast ? lastField : ok_);
    if (w == number_)
        return diploma_;
    if (w == diploma_)
        return r.showLast ? lastField : ok_;
    return ok_;
}

bool TBilgi_Giris::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            auto* combo = qobject_cast<QComboBox*>(watched);
            // While the list is dropped down, Enter has to choose its entry, so the key is let
            // through.
            if (combo && combo->view() && combo->view()->isVisible())
                return false;
            nextAfter(static_cast<QWidget*>(watched))->setFocus();
            // Reporting the key as handled keeps it from the dialog, where it would press the
            // default button and accept the entries too early.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TBilgi_Giris::showEvent(QShowEvent* e)
{
    // The base class comes first since it places the window itself; the move then overrides that
    // with the middle of the primary screen. For a screen centre of (960, 520) and a window of 400
    // by 300, the corner goes to (761, 371).
    QDialog::showEvent(e);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Blocks in exec() until the window closes. The dialog lives on the stack, so the answer is
// returned by value.
GradeAnswer showGradeDialog(Context& ctx, db::Connection& c, const GradeRequest& request, QWidget* parent)
{
    TBilgi_Giris dialog(ctx, c, parent);
    dialog.start(request);
    dialog.exec();
    return dialog.answer();
}

// ctx is captured by reference and must outlive the handlers stored in prompts; the connection
// function is copied.
void installEntryDialogs(QtPrompts& prompts, Context& ctx, std::function<db::Connection*()> connection)
{
    prompts.setGradeDialog([&ctx, connection](const GradeRequest& r) {
        // The connection is asked for at each call, so the one current at that moment is used.
        // Without one no window opens and the answer is a default GradeAnswer.
        db::Connection* c = connection ? connection() : nullptr;
        return c ? showGradeDialog(ctx, *c, r, QApplication::activeWindow()) : GradeAnswer{};
    });
    prompts.setLicenceDialog(
        [&ctx](const LicenceRequest& r) { return showLicenceDialog(ctx, r, QApplication::activeWindow()); });
}

}  // namespace zep::list
