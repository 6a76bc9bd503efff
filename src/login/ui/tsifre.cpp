/*
 * Runs the modal login: shows the window, opens the database behind the first paint and passes the
 * user's choice to logic_, whose state run() hands back. run() arms openPending_ and enters
 * exec(); showEvent, helped by eventFilter while the window is not yet exposed, then leads to
 * openStep, which opens the database and fills the user list. From there the two buttons drive
 * enterClicked and exitClicked. openPending_ lets the open step run at most once for each run(),
 * and closing_ decides whether closeEvent accepts.
 */
#include "login/ui/tsifre.h"

#include "core/startuptrace.h"
#include "login/texts.h"
#include "login/ui/widgets.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace zep::login {

// CustomizeWindowHint drops the default title bar buttons and only the title is asked back, so no
// close button is requested.
TSifre::TSifre(Context& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), logic_(context)
{
    setObjectName(QStringLiteral("TSifre"));
    setWindowTitle(texts::kLoginTitle);
    setModal(true);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setPixmap(federationEmblem(96));
    picture->setAlignment(Qt::AlignCenter);
    picture->setAccessibleName(QStringLiteral("Zorvan Federasyonu amblemi"));

    notice_ = new QLabel(texts::kNotice, this);
    notice_->setObjectName(QStringLiteral("notice"));
    notice_->setWordWrap(true);
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setStyleSheet(QStringLiteral("color: #7a1010; font-weight: bold;"));
    notice_->setMinimumWidth(300);

    users_ = new QComboBox(this);
    users_->setObjectName(QStringLiteral("users"));
    users_->setMinimumWidth(200);
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("password"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));  // "*"
    useTurkishUpper(password_);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Kullanıcı"), users_);
    form->addRow(QStringLiteral("Şifre"), password_);

    enter_ = new QPushButton(QStringLiteral("Giriş"), this);
    enter_->setObjectName(QStringLiteral("enter"));
    // Enter in the password field presses this button. exit_ gives up auto-default below, so it
    // does not take over that role when it has the focus.
    enter_->setDefault(true);
    enter_->setAutoDefault(true);
    enter_->setMinimumWidth(90);
    exit_ = new QPushButton(QStringLiteral("Çıkış"), this);
    exit_->setObjectName(QStringLiteral("exit"));
    exit_->setAutoDefault(false);
    exit_->setMinimumWidth(90);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(enter_);
    buttons->addWidget(exit_);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* right = new QVBoxLayout;
    right->addWidget(notice_);
    right->addWidget(line);
    right->addLayout(form);
    right->addStretch();
    right->addLayout(buttons);

    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(16, 16, 16, 16);
    top->setSpacing(16);
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(right, 1);

    // activated comes only from a choice by the user; setCurrentIndex in fillUsers does not emit
    // it.
    connect(users_, &QComboBox::activated, this, [this] { password_->setFocus(); });
    connect(enter_, &QPushButton::clicked, this, &TSifre::enterClicked);
    connect(exit_, &QPushButton::clicked, this, &TSifre::exitClicked);
}

void TSifre::setWrongFolder()
{
    enter_->setEnabled(false);
    notice_->setText(texts::kWrongFolder);
}

LoginState TSifre::run()
{
    // A button of an earlier run left this true; without the reset, closeEvent would accept from
    // the start of the next run.
    closing_ = false;
    // The order of the conditions counts: firstStart is called only when the database is missing
    // and a handler is set, as calling an empty std::function throws.
    if (!logic_.databasePresent() && firstStart && !firstStart())
        return LoginState::DatabaseMissing;
    // Asked again, because firstStart may just have put a database in place.
    if (!logic_.databasePresent()) {
        // Reported as before, with no window.
        logic_.open();
        return logic_.state();
    }
    users_->clear();
    password_->clear();
    // Must be set before exec(), which shows the window and so reaches showEvent, where a cleared
    // flag means there is nothing to open.
    openPending_ = true;
    exec();
    // A window closed before its open step ran (the program is ending) leaves nothing pending.
    openPending_ = false;
    return logic_.state();
}

void TSifre::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!openPending_)
        return;
    // An exposed window gets the step queued, one not yet exposed gets a filter that waits for its
    // Expose event, and without a native window there is nothing to wait for, so the step runs at
    // once.
    QWindow* window = windowHandle();
    if (window && window->isExposed())
        QMetaObject::invokeMethod(this, &TSifre::openStep, Qt::QueuedConnection);
    else if (window)
        window->installEventFilter(this);
    else
        openStep();
}

bool TSifre::eventFilter(QObject* watched, QEvent* e)
{
    // The window paints itself as soon as it is exposed, once this returns;
    // the open step is queued behind that first paint.
    if (watched == windowHandle() && e->type() == QEvent::Expose && windowHandle()->isExposed()) {
        // Expose events can come repeatedly; the filter goes with the first one that counts.
        watched->removeEventFilter(this);
        if (openPending_)
            QMetaObject::invokeMethod(this, &TSifre::openStep, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, e);
}

void TSifre::openStep()
{
    // A queued call may arrive after the window was hidden or exec() has ended; then nothing is
    // opened.
    if (!openPending_ || !isVisible())
        return;
    openPending_ = false;
    startupMark("login painted");
    if (logic_.open() == Login::Opened::DatabaseMissing) {
        // The file went between the window's showing and its open step.
        closing_ = true;
        // done() is called directly, since reject() is overridden to do nothing.
        done(QDialog::Rejected);
        return;
    }
    startupMark("login opened");
    fillUsers();
    emit openStepDone();
}

void TSifre::fillUsers()
{
    users_->clear();
    for (const User& u : logic_.users())
        users_->addItem(u.name, u.keyNo);
    // With no users the index is -1, and enterClicked then passes an empty name.
    users_->setCurrentIndex(users_->count() > 0 ? 0 : -1);
    password_->clear();
    password_->setFocus();
}

void TSifre::enterClicked()
{
    // After a wrong password the window stays and the text is selected, so the next typing
    // replaces it.
    switch (logic_.enter(users_->currentText(), password_->text())) {
        case Login::Attempt::LoggedIn:
            closing_ = true;
            accept();
            break;
        case Login::Attempt::WrongPassword:
            password_->setFocus();
            password_->selectAll();
            break;
        case Login::Attempt::NoUser:
            break;
    }
}

void TSifre::exitClicked()
{
    logic_.exit();
    closing_ = true;
    done(QDialog::Rejected);
}

void TSifre::closeEvent(QCloseEvent* e)
{
    if (closing_)
        e->accept();
    else
        e->ignore();
}

}  // namespace zep::login
