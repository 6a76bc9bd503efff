/*
 * Runs a modal form that collects an athlete's licence data for the club and region given by a
 * request. start() hands the request to logic_ and fills the widgets; what the user types then
 * stays in the line edits until okClicked() copies it into logic_ and asks it to accept. A refusal
 * keeps the dialog open and moves the focus to the field that logic_ names. start() has to run
 * before exec(), as showLicenceDialog() does, because the constructor leaves club, region and
 * fields blank.
 */
#include "list/ui/tbilgi_giris_1.h"

#include "core/context.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace zep::list {

namespace {
// A date field ignores maxLength, since its mask already fixes ten positions. The space after the
// semicolon is the mask's blank, so an empty date shows as two dots between spaces. A maxLength of
// 0 keeps Qt's own limit, as for the licence number.
QLineEdit* edit(QWidget* parent, const char* name, int maxLength = 0, bool date = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    if (date)
        e->setInputMask(QStringLiteral("99.99.9999; "));
    else if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}
}  // namespace

TBilgi_Giris_1::TBilgi_Giris_1(Context& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), logic_(ctx.prompts)
{
    setObjectName(QStringLiteral("TBilgi_Giris_1"));
    setWindowTitle(QStringLiteral("Sporcu Lisans Bilgileri"));
    setModal(true);

    auto* prompt = new QLabel(LicenceDialog::prompt(), this);
    prompt->setObjectName(QStringLiteral("prompt"));
    prompt->setWordWrap(true);
    prompt->setAlignment(Qt::AlignCenter);
    club_ = new QLabel(this);
    club_->setObjectName(QStringLiteral("clubName"));
    region_ = new QLabel(this);
    region_->setObjectName(QStringLiteral("regionName"));
    number_ = edit(this, "licenceNumberEdit");
    licenceDate_ = edit(this, "licenceDateEdit", 10, true);
    visaDate_ = edit(this, "visaDateEdit", 10, true);
    transferDate_ = edit(this, "transferDateEdit", 10, true);
    category_ = edit(this, "categoryEdit", 30);
    note_ = edit(this, "noteEdit", 40);
    ok_ = new QPushButton(QStringLiteral("Tamam"), this);
    ok_->setObjectName(QStringLiteral("okButton"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("İptal"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Klüp Adı :"), club_);
    form->addRow(QStringLiteral("Bölge :"), region_);
    form->addRow(QStringLiteral("Lisans Numarası"), number_);
    form->addRow(QStringLiteral("Lisans Tarihi"), licenceDate_);
    form->addRow(QStringLiteral("Vize Tarihi"), visaDate_);
    form->addRow(QStringLiteral("Transfer Tarihi"), transferDate_);
    form->addRow(QStringLiteral("Kategori"), category_);
    form->addRow(QStringLiteral("Açıklama"), note_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* top = new QVBoxLayout(this);
    top->addWidget(prompt);
    top->addLayout(form);
    top->addLayout(buttons);

    for (QLineEdit* e : {number_, licenceDate_, visaDate_, transferDate_, category_, note_})
        e->installEventFilter(this);
    connect(ok_, &QPushButton::clicked, this, &TBilgi_Giris_1::okClicked);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // logic_ has to record the cancel before reject() ends exec(), because the caller reads
        // the answer from logic_.
        logic_.cancel();
        reject();
    });
}

void TBilgi_Giris_1::start(const LicenceRequest& request)
{
    // open() comes first: the number shown below is read from logic_, not from the request.
    logic_.open(request);
    club_->setText(request.clubName);
    region_->setText(request.regionName);
    number_->setText(logic_.licenceNumber);
    for (QLineEdit* e : {licenceDate_, visaDate_, transferDate_, category_, note_})
        e->setText(QString());
    number_->setFocus();
}

// Never returns null: LicenceNumber and None both end at the number field, so okClicked() can set
// the focus without a check.
QLineEdit* TBilgi_Giris_1::fieldWidget(LicenceDialog::Field f) const
{
    switch (f) {
        case LicenceDialog::Field::LicenceDate:
            return licenceDate_;
        case LicenceDialog::Field::VisaDate:
            return visaDate_;
        case LicenceDialog::Field::TransferDate:
            return transferDate_;
        case LicenceDialog::Field::Category:
            return category_;
        case LicenceDialog::Field::Note:
            return note_;
        case LicenceDialog::Field::LicenceNumber:
        case LicenceDialog::Field::None:
            break;
    }
    return number_;
}

void TBilgi_Giris_1::okClicked()
{
    logic_.licenceNumber = number_->text();
    // On a masked edit text() drops the blanks and displayText() keeps each digit in its place.
    // With only the month 05 typed, text() gives ".05." while displayText() still has two spaces
    // before and four after.
    logic_.licenceDate = licenceDate_->displayText();
    logic_.visaDate = visaDate_->displayText();
    logic_.transferDate = transferDate_->displayText();
    logic_.category = category_->text();
    logic_.note = note_->text();
    if (logic_.accept()) {
        accept();
        return;
    }
    fieldWidget(logic_.focus())->setFocus();
}

bool TBilgi_Giris_1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter walks through this list. From note_ (index 5) it goes to ok_ (index 6).
            // Returning true keeps the key from QDialog, which would press the default button and
            // submit a half-filled form.
            const QList<QWidget*> order = {number_, licenceDate_, visaDate_, transferDate_, category_, note_, ok_};
            const int i = int(order.indexOf(static_cast<QWidget*>(watched)));
            if (i >= 0 && i + 1 < order.size()) {
                order[i + 1]->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TBilgi_Giris_1::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Centres by size: on an available area of 1920 x 1040 the centre is (959, 519), a 400 x 300
    // dialog has its own at (199, 149), so it moves to (760, 370).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

LicenceAnswer showLicenceDialog(Context& ctx, const LicenceRequest& request, QWidget* parent)
{
    TBilgi_Giris_1 dialog(ctx, parent);
    dialog.start(request);
    // The result code is not needed, as accepted or cancelled is read from logic_ while the dialog
    // still exists.
    dialog.exec();
    return dialog.answer();
}

}  // namespace zep::list
