/*
 * Asks for the club's details and the first user, and passes them to FirstStart, which does the
 * checking and the creating or restoring. run() first asks that logic whether the window is needed
 * and opens it; the dialog then stays up until creating or restoring succeeds or "Çıkış" is
 * pressed. An event filter leads Enter through the club fields, the user name and the two
 * passwords, and the last Enter starts the creation.
 */
#include "login/ui/tilkkurulum.h"

#include "core/startuptrace.h"
#include "login/texts.h"
#include "login/ui/widgets.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zep::login {

// CustomizeWindowHint with only the title hint gives a title bar without a close button. logic_ is
// built before the body runs, which already asks it for the regions.
TIlkKurulum::TIlkKurulum(Context& context, web::Exchange& exchange, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), logic_(context, exchange)
{
    setObjectName(QStringLiteral("TIlkKurulum"));
    setWindowTitle(texts::kFirstTitle);
    setModal(true);

    auto* notice = new QLabel(texts::kFirstNotice, this);
    notice->setObjectName(QStringLiteral("notice"));
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("color: #7a1010; font-weight: bold;"));

    auto* club = new QFormLayout;
    // The slot in fields_ is the enum value, as field() expects. Slots start as null, so
    // clubFields() must cover each field before field() or createClicked() touches it.
    for (const ClubFieldDef& d : clubFields()) {
        QLineEdit* e = clubFieldEdit(d, this);
        e->installEventFilter(this);
        fields_[size_t(d.field)] = e;
        club->addRow(QString::fromUtf8(d.label), e);
    }
    QLineEdit* region = field(ClubField::Region);
    // The text comes only from chooseRegion(), so it is always an entry of the list.
    region->setReadOnly(true);
    region->setPlaceholderText(QStringLiteral("listeden seçiniz"));

    regions_ = new QListWidget(this);
    regions_->setObjectName(QStringLiteral("regions"));
    regions_->setMinimumWidth(170);
    regions_->addItems(logic_.regions());
    regions_->installEventFilter(this);
    // A double click can raise both signals; the second one sets the same text again. Enter does
    // not get as far as itemActivated, as eventFilter() takes it first.
    connect(regions_, &QListWidget::itemClicked, this, &TIlkKurulum::chooseRegion);
    connect(regions_, &QListWidget::itemActivated, this, &TIlkKurulum::chooseRegion);

    auto* clubBox = new QGroupBox(QStringLiteral(" Kulüp Bilgileri "), this);
    auto* clubRow = new QHBoxLayout(clubBox);
    clubRow->addLayout(club, 3);
    clubRow->addWidget(regions_, 1);

    user_ = new QLineEdit(this);
    user_->setObjectName(QStringLiteral("userName"));
    user_->setMaxLength(40);
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("password"));
    repeat_ = new QLineEdit(this);
    repeat_->setObjectName(QStringLiteral("repeat"));
    for (QLineEdit* e : {user_, password_, repeat_}) {
        // The login turns what is typed into capitals: so is the password here,
        // so that the one typed at the login is the one stored.
        useTurkishUpper(e);
        e->installEventFilter(this);
    }
    for (QLineEdit* e : {password_, repeat_}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(40);
    }
    auto* userBox = new QGroupBox(QStringLiteral(" Programa Girecek İlk Kullanıcı "), this);
    auto* userForm = new QFormLayout(userBox);
    userForm->addRow(QStringLiteral("Kullanıcı Adı"), user_);
    userForm->addRow(QStringLiteral("Şifre (en az %1 karakter)").arg(FirstStart::kMinPassword), password_);
    userForm->addRow(QStringLiteral("Şifre Tekrarı"), repeat_);

    create_ = new QPushButton(QStringLiteral("Oluştur"), this);
    create_->setObjectName(QStringLiteral("create"));
    restore_ = new QPushButton(QStringLiteral("Yedekten Geri Yükle"), this);
    restore_->setObjectName(QStringLiteral("restore"));
    exit_ = new QPushButton(QStringLiteral("Çıkış"), this);
    exit_->setObjectName(QStringLiteral("exit"));
    // Push buttons in a QDialog are auto-default, and Enter in a line edit would press one of
    // them. Here Enter belongs to eventFilter().
    for (QPushButton* b : {create_, restore_, exit_})
        b->setAutoDefault(false);
    connect(create_, &QPushButton::clicked, this, &TIlkKurulum::createClicked);
    connect(restore_, &QPushButton::clicked, this, &TIlkKurulum::restoreClicked);
    // Goes straight to done(), since reject() does nothing in this class.
    connect(exit_, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(restore_);
    buttons->addStretch();
    buttons->addWidget(create_);
    buttons->addWidget(exit_);
    auto* v = new QVBoxLayout(this);
    v->addWidget(notice);
    v->addWidget(clubBox);
    v->addWidget(userBox);
    v->addLayout(buttons);
}

TIlkKurulum::~TIlkKurulum() = default;

// True without showing anything if no first start is needed; false, also without a window, if the
// logic cannot open.
bool TIlkKurulum::run()
{
    if (!logic_.needed())
        return true;
    if (!logic_.open())
        return false;
    // The list was first filled in the constructor, before logic_.open(). It is emptied and read
    // again so that it matches the opened state and has no entry twice.
    regions_->clear();
    regions_->addItems(logic_.regions());
    field(ClubField::Name)->setFocus();
    startupMark("first start opened");
    return exec() == QDialog::Accepted;
}

// QDialog sends both Escape and a close request from the window system here, so the empty body
// blocks both. The buttons leave through done() instead.
void TIlkKurulum::reject()
{
    // Escape leaves no half-made registry behind either: "Çıkış" is the way out.
}

void TIlkKurulum::chooseRegion()
{
    // There is no current item in an empty list or before a choice; the region and the focus then
    // stay as they are.
    if (QListWidgetItem* item = regions_->currentItem()) {
        field(ClubField::Region)->setText(item->text());
        // Goes on from the region field, not from the list, because the list has no place in the
        // chain.
        focusNext(field(ClubField::Region));
    }
}

void TIlkKurulum::focusNext(QObject* from)
{
    for (const ClubFieldDef& d : clubFields())
        if (from == field(d.field)) {
            const ClubField next = nextClubField(d.field);
            // SaveButton marks the end of the club fields. This window has the user still to come
            // there, so the chain goes on to the user name.
            if (next == ClubField::SaveButton)
                user_->setFocus();
            else
                field(next)->setFocus();
            return;
        }
    // The repeat field has no successor: Enter there is handled in eventFilter().
    if (from == user_)
        password_->setFocus();
    else if (from == password_)
        repeat_->setFocus();
}

bool TIlkKurulum::eventFilter(QObject* watched, QEvent* e)
{
    // Example: Enter in an empty region field moves to the list and marks row 0; Enter there takes
    // that region and moves to the field after it. With a region already set, Enter simply moves
    // on. The key is swallowed in each case, so neither the widget nor the dialog acts on it a
    // second time.
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == regions_) {
                chooseRegion();
            } else if (watched == field(ClubField::Region) && field(ClubField::Region)->text().isEmpty()) {
                // The region is chosen from the list, never typed.
                regions_->setFocus();
                // A row marked earlier is kept; only a list without one starts at the top.
                if (!regions_->currentItem() && regions_->count() > 0)
                    regions_->setCurrentRow(0);
            } else if (watched == repeat_) {
                createClicked();
            } else {
                focusNext(watched);
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TIlkKurulum::createClicked()
{
    ClubValues club;
    // Goes by index, so the values lie in the same enum order as fields_.
    for (int i = 0; i < kClubFieldCount; ++i)
        club.v[size_t(i)] = fields_[size_t(i)]->text();
    const FirstStart::Result r =
        logic_.create(club, FirstStart::UserValues{user_->text(), password_->text(), repeat_->text()});
    if (r.done) {
        done(QDialog::Accepted);
        return;
    }
    // onClub tells which half of the result counts: r.club here, r.user in the switch below.
    if (r.onClub) {
        // The region field cannot be typed in, so the focus goes to the list where the user can
        // choose one. SaveButton names no field, and the focus stays where it was.
        if (r.club == ClubField::Region)
            regions_->setFocus();
        else if (r.club != ClubField::SaveButton)
            field(r.club)->setFocus();
        return;
    }
    switch (r.user) {
        case FirstStart::UserField::Name:
            user_->setFocus();
            break;
        case FirstStart::UserField::Password:
            password_->setFocus();
            // The input is hidden, so it is marked as a whole and the next key replaces it.
            password_->selectAll();
            break;
        case FirstStart::UserField::Repeat:
            repeat_->setFocus();
            repeat_->selectAll();
            break;
    }
}

void TIlkKurulum::restoreClicked()
{
    // If the restore is not done, the window stays open with everything typed so far.
    if (logic_.restore())
        done(QDialog::Accepted);
}

}  // namespace zep::login
