/*
 * Shows and edits the club's identity; the rules and the database work lie in ClubIdentity.
 * attach() must come first: until then both openers return without showing anything. Each opener
 * sets the mode and runs the dialog, and showing it makes opening() fetch the values, regions and
 * focus from the logic. The widgets are built late, on the first show or the first call of
 * field(). The window can be left after a save or through "Kapat" or "İptal", and leaving_ marks
 * the latter two.
 */
#include "login/ui/tklupgiris2.h"

#include "core/context.h"
#include "core/ui/firstshow.h"
#include "data/db.h"
#include "login/texts.h"
#include "login/ui/widgets.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zep::login {

// The flags leave a title bar without a close button. exchange_ is kept because attach() needs it
// later to make the logic.
TKlupGiris2::TKlupGiris2(Context& context, web::Exchange& exchange, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ctx_(context), exchange_(exchange)
{
    setObjectName(QStringLiteral("TKlupGiris2"));
    setWindowTitle(texts::kClubTitle);
    setModal(true);
    resize(720, 520);
    // Seen only after the login, if at all: the fields, the lists and the
    // notice are made when the window first shows (or a field is asked for).
    fillOnFirstShow(this, [this] { build(); });
}

void TKlupGiris2::build()
{
    // All edits are made before the forms, which pick them by enum value below.
    for (const ClubFieldDef& d : clubFields()) {
        QLineEdit* e = clubFieldEdit(d, this);
        e->installEventFilter(this);
        fields_[size_t(d.field)] = e;
    }
    field(ClubField::Region)->setReadOnly(true);
    field(ClubField::Region)->setPlaceholderText(QStringLiteral("listeden seçiniz"));

    nameLabel_ = new ClickLabel(QStringLiteral("Kulüp Adı"), this);
    nameLabel_->setObjectName(QStringLiteral("nameLabel"));
    connect(nameLabel_, &ClickLabel::clicked, this, &TKlupGiris2::nameLabelClicked);

    auto* club = new QFormLayout;
    club->addRow(nameLabel_, field(ClubField::Name));
    // Here the table itself is indexed by the enum, so clubFields() must list its entries in enum
    // order; otherwise a field gets another one's label. The loop above does not depend on that
    // order.
    for (ClubField f : {ClubField::Person, ClubField::WorkPhone, ClubField::Mobile, ClubField::HomePhone,
                        ClubField::Fax, ClubField::Region})
        club->addRow(QString::fromUtf8(clubFields()[size_t(f)].label), field(f));

    auto* postal = new QGroupBox(QStringLiteral(" Posta Adresi "), this);
    auto* postalForm = new QFormLayout(postal);
    for (ClubField f : {ClubField::Address, ClubField::District, ClubField::PostalCode, ClubField::City})
        postalForm->addRow(QString::fromUtf8(clubFields()[size_t(f)].label), field(f));
    regions_ = new QListWidget(this);
    regions_->setObjectName(QStringLiteral("regions"));
    regions_->setMinimumWidth(170);
    // The focus goes to the region field so that Enter carries on along the chain from there. The
    // first-start window moves on to the next field at once.
    connect(regions_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        field(ClubField::Region)->setText(item->text());
        field(ClubField::Region)->setFocus();
    });
    connect(regions_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        field(ClubField::Region)->setText(item->text());
        field(ClubField::Region)->setFocus();
    });
    auto* regionBox = new QGroupBox(QStringLiteral("Bölge Listesi"), this);
    auto* regionLayout = new QVBoxLayout(regionBox);
    regionLayout->addWidget(regions_);

    notice_ = new QPlainTextEdit(texts::kClubNotice, this);
    notice_->setObjectName(QStringLiteral("notice"));
    notice_->setReadOnly(true);
    // Keeps the notice out of the Tab order, which is meant for the fields and buttons.
    notice_->setFocusPolicy(Qt::NoFocus);
    notice_->setFixedHeight(96);
    notice_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: #fff8dc; color: #8b0000; font-weight: bold; }"));

    save_ = new QPushButton(QStringLiteral("Kaydet"), this);
    save_->setObjectName(QStringLiteral("save"));
    close_ = new QPushButton(QStringLiteral("Kapat"), this);
    close_->setObjectName(QStringLiteral("close"));
    cancel_ = new QPushButton(QStringLiteral("İptal"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    for (QPushButton* b : {save_, close_, cancel_}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }
    // With auto-default off, a focused QPushButton does not react to Enter, so the filter presses
    // "Kaydet" itself. "Kapat" and "İptal" have no filter and are pressed with Space or the mouse.
    save_->installEventFilter(this);
    connect(save_, &QPushButton::clicked, this, &TKlupGiris2::saveClicked);
    connect(close_, &QPushButton::clicked, this, &TKlupGiris2::closeClicked);
    connect(cancel_, &QPushButton::clicked, this, &TKlupGiris2::cancelClicked);

    auto* left = new QVBoxLayout;
    left->addLayout(club);
    left->addWidget(postal);
    auto* grid = new QHBoxLayout;
    grid->addLayout(left, 3);
    grid->addWidget(regionBox, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(close_);
    buttons->addWidget(cancel_);
    auto* v = new QVBoxLayout(this);
    v->addWidget(notice_);
    v->addLayout(grid);
    v->addLayout(buttons);
}

QLineEdit* TKlupGiris2::field(ClubField f) const
{
    // A caller may ask for a field before the window was ever shown; building now gives it a real
    // edit instead of null. The const_cast is needed because building changes the object. values()
    // and setValues() read fields_ directly and rely on the build having happened.
    fillNow(const_cast<TKlupGiris2*>(this));
    return fields_[size_t(f)];
}

TKlupGiris2::~TKlupGiris2() = default;

void TKlupGiris2::attach(db::Connection& connection)
{
    // The first connection stays: a later call with another one changes nothing.
    if (!logic_)
        logic_ = std::make_unique<ClubIdentity>(ctx_, connection, exchange_);
}

void TKlupGiris2::openForNewClub()
{
    if (!logic_)
        return;
    // The mode must be set before exec(), which shows the window and so leads through showEvent()
    // to logic_->open(). The same order holds in openToEdit().
    logic_->setMode(ClubIdentity::Mode::NewClub);
    exec();
}

void TKlupGiris2::openToEdit()
{
    if (!logic_)
        return;
    logic_->setMode(ClubIdentity::Mode::EditExisting);
    exec();
}

void TKlupGiris2::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The opening step runs when the window is shown, not when a message over it closes.
    if (!e->spontaneous())
        opening();
}

void TKlupGiris2::opening()
{
    // The window object is used again. Without this reset, an earlier "Kapat" or "İptal" would let
    // Escape close the next showing before anything is saved.
    leaving_ = false;
    if (!logic_)
        return;
    // Declared outside the try: after a DbError the message is shown and the window is filled from
    // the defaults of this struct.
    ClubIdentity::Opening o;
    try {
        o = logic_->open();
    } catch (const db::DbError& err) {
        ctx_.prompts.error(texts::kSaveFailed + u'\r' + err.text());
    }
    // Changes only the look of the label; the click stays connected either way. The other branch
    // undoes the link look left by an earlier showing.
    if (o.nameAsLink) {
        nameLabel_->setCursor(Qt::PointingHandCursor);
        nameLabel_->setStyleSheet(QStringLiteral("color: blue; font-weight: bold; text-decoration: underline;"));
        nameLabel_->setToolTip(QStringLiteral("Kulüp numarasını yazıp tıklayınız"));
    } else {
        nameLabel_->unsetCursor();
        nameLabel_->setStyleSheet(QStringLiteral("color: black; font-weight: bold;"));
        nameLabel_->setToolTip(QString());
    }
    // Emptied first, since each showing would otherwise add the regions once more.
    regions_->clear();
    regions_->addItems(o.regions);
    setValues(o.values);
    field(ClubField::Name)->setReadOnly(false);
    field(ClubField::Name)
        ->setStyleSheet(o.nameNavy ? QStringLiteral("color: navy;") : QStringLiteral("color: black;"));
    // Comes last, when the values and regions are in place.
    focusField(o.focus);
}

ClubValues TKlupGiris2::values() const
{
    ClubValues v;
    for (int i = 0; i < kClubFieldCount; ++i)
        v.v[size_t(i)] = fields_[size_t(i)]->text();
    return v;
}

void TKlupGiris2::setValues(const ClubValues& v)
{
    for (int i = 0; i < kClubFieldCount; ++i)
        fields_[size_t(i)]->setText(v.v[size_t(i)]);
}

void TKlupGiris2::focusField(ClubField f)
{
    // SaveButton is a ClubField value without a line edit, so it has to be caught before field()
    // is asked.
    if (f == ClubField::SaveButton)
        save_->setFocus();
    else
        field(f)->setFocus();
}

bool TKlupGiris2::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // The index of the edit is also its ClubField, which gives the next stop; the last
            // field leads to "Kaydet". Enter in the region list is not filtered and reaches
            // itemActivated.
            for (int i = 0; i < kClubFieldCount; ++i)
                if (watched == fields_[size_t(i)]) {
                    focusField(nextClubField(ClubField(i)));
                    return true;
                }
            // The Enter chain and the edit mode end on "Kaydet": Enter there saves.
            if (watched == save_) {
                save_->click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TKlupGiris2::nameLabelClicked()
{
    if (!logic_)
        return;
    // v goes in with the typed values and may come back changed by the lookup, so it is written to
    // the fields whatever the outcome.
    ClubValues v = values();
    const ClubField focus = logic_->lookupNumber(v);
    setValues(v);
    // SaveButton means here that no field needs attention, so the focus is left alone rather than
    // put on the button.
    if (focus != ClubField::SaveButton)
        focusField(focus);
}

void TKlupGiris2::saveClicked()
{
    if (!logic_)
        return;
    const auto r = logic_->save(values());
    // After a save the focus rests on "Kaydet"; otherwise it goes to the field the logic names.
    // The navy name is the same sign that opening() sets through nameNavy.
    focusField(r.saved ? ClubField::SaveButton : r.focus);
    if (r.saved)
        field(ClubField::Name)->setStyleSheet(QStringLiteral("color: navy;"));
}

void TKlupGiris2::closeClicked()
{
    // The logic may refuse, and the window then stays open. leaving_ is set before accept(), so
    // that a close event sent while the dialog ends passes closeEvent().
    if (logic_ && logic_->close()) {
        leaving_ = true;
        accept();
    }
}

void TKlupGiris2::cancelClicked()
{
    // Set before done() for the same reason as in closeClicked(). The callback is optional and
    // runs after the dialog has ended.
    leaving_ = true;
    done(QDialog::Rejected);
    if (cancelProgram)
        cancelProgram();
}

void TKlupGiris2::reject()
{
    // Escape arrives here. It does nothing before a save, and closes the window once savedMark()
    // is set; without attached logic only leaving_ counts.
    if (leaving_ || (logic_ && logic_->savedMark()))
        QDialog::reject();
}

void TKlupGiris2::closeEvent(QCloseEvent* e)
{
    // The same condition as in reject(), and the two must change together. The title bar has no
    // close button, but the window system can still ask for closing, for example with Alt+F4.
    if (leaving_ || (logic_ && logic_->savedMark()))
        e->accept();
    else
        e->ignore();
}

}  // namespace zep::login
