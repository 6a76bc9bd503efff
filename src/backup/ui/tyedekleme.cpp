#include "backup/ui/tyedekleme.h"

#include "backup/texts.h"
#include "core/files.h"
#include "core/ui/announce.h"
#include "core/ui/busyanimation.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace zep::backup {

namespace {}  // namespace

// "Seçiniz ...!" gets a no-break space before its dots. A text such as "seçiniz." has no space
// there and comes back unchanged.
QString TYedekleme::shownText(QString text)
{
    // The closing dots of a message ("...!") stay on the line of the word
    // before them: a wrapped line never holds them alone.
    qsizetype i = text.size();
    // Steps back over the closing run of dots and exclamation marks; i ends as the index where
    // that run starts, or 0 when the text is nothing else.
    while (i > 0 && (text[i - 1] == u'.' || text[i - 1] == u'!'))
        --i;
    if (i > 0 && i < text.size() && text[i - 1] == u' ')
        text[i - 1] = QChar(0x00A0);
    return text;
}

namespace {

QString colourOf(Tone tone)
{
    // There is no default label, so a compiler can warn when a new Tone is not handled here; black
    // is returned after the switch.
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
}  // namespace

// The logic is created before build() runs, because build() connects the widgets to it. As a child
// of the dialog it is deleted along with it.
TYedekleme::TYedekleme(Context& ctx, Backup::ClubConnection club, QWidget* parent)
    : QDialog(parent), logic_(new Backup(ctx, std::move(club), this))
{
    build(ctx);
}

TYedekleme::TYedekleme(Context& ctx, db::Connection& club, QWidget* parent)
    : QDialog(parent), logic_(new Backup(ctx, club, this))
{
    build(ctx);
}

void TYedekleme::build(Context& ctx)
{
    setObjectName(QStringLiteral("Yedekleme"));
    setWindowTitle(text::kCaption);
    setModal(true);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblDurum"));
    status_->setAlignment(Qt::AlignCenter);
    QFont bold = status_->font();
    bold.setBold(true);
    status_->setFont(bold);

    instruction_ = new QLabel(this);
    instruction_->setObjectName(QStringLiteral("lblAciklama"));
    instruction_->setWordWrap(true);
    instruction_->setAlignment(Qt::AlignCenter);

    result_ = new QLabel(this);
    result_->setObjectName(QStringLiteral("lblSonuc"));
    result_->setWordWrap(true);
    result_->setAlignment(Qt::AlignCenter);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    result_->hide();

    auto* driveLabel = new QLabel(text::kDriveLabel, this);
    driveLabel->setObjectName(QStringLiteral("Label1"));
    drives_ = new QComboBox(this);
    drives_->setObjectName(QStringLiteral("DriveComboBox1"));
    driveLabel->setBuddy(drives_);

    // The backups "Geri Yükle" can take from the chosen drive, newest first.
    auto* backupLabel = new QLabel(text::kBackupLabel, this);
    backupLabel->setObjectName(QStringLiteral("lblYedek"));
    backups_ = new QComboBox(this);
    backups_->setObjectName(QStringLiteral("cmbYedek"));
    backupLabel->setBuddy(backups_);

    save_ = new QPushButton(text::kSave, this);
    save_->setObjectName(QStringLiteral("BitBtn1"));
    save_->setDefault(true);
    restore_ = new QPushButton(text::kRestore, this);
    restore_->setObjectName(QStringLiteral("BitBtnGeriYukle"));
    restore_->setAutoDefault(false);
    close_ = new QPushButton(text::kClose, this);
    close_->setObjectName(QStringLiteral("BitBtn2"));
    close_->setAutoDefault(false);

    animation_ = new BusyAnimation(this);
    animation_->setObjectName(QStringLiteral("Animate1"));
    animation_->setMinimumSize(64, 64);
    const QString file = ctx.host(fixed::kAnimationFile);
    if (files::exists(file))
        animation_->loadFile(file);  // a format Qt cannot read leaves our own animation
    animation_->hide();

    auto* driveRow = new QHBoxLayout;
    driveRow->addWidget(driveLabel);
    driveRow->addWidget(drives_, 1);
    driveRow->addWidget(backupLabel);
    driveRow->addWidget(backups_, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save_);
    buttons->addWidget(restore_);
    buttons->addWidget(close_);
    // The animation stands beside the texts, not above them, and takes no
    // room while it is hidden (as at every opening): no empty band over the
    // window, and the texts use its whole width. The area is as high as the
    // animation, so the window does not jump when it starts.
    auto* topArea = new QWidget(this);
    topArea->setObjectName(QStringLiteral("pnlUst"));
    auto* texts = new QVBoxLayout;
    texts->addWidget(status_);
    texts->addWidget(instruction_);
    texts->addWidget(result_);
    texts->addStretch(1);
    auto* top = new QHBoxLayout(topArea);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(animation_, 0, Qt::AlignVCenter);
    top->addLayout(texts, 1);
    topArea->setMinimumHeight(animation_->minimumHeight());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(topArea);
    layout->addLayout(driveRow);
    layout->addLayout(buttons);
    setMinimumWidth(520);

    connect(save_, &QPushButton::clicked, logic_, &Backup::save);
    connect(restore_, &QPushButton::clicked, logic_, &Backup::restore);
    connect(close_, &QPushButton::clicked, this, &QDialog::close);
    connect(drives_, &QComboBox::activated, this, [this](int index) {
        const QChar letter = index >= 0 ? drives_->itemData(index).toChar() : QChar();
        // The last entry, "Klasör Seç ...", asks for a folder when it is
        // chosen from the open list; given none, the choice stays as it was.
        if (index >= 0 && letter.isNull() && !stepping_ && logic_->chooseFolder())
            fillDrives();
        else if (!letter.isNull())
            logic_->chooseDrive(letter);
        refresh();
    });
    connect(backups_, &QComboBox::activated, this, [this](int index) { logic_->chooseBackup(index); });
    drives_->installEventFilter(this);
    connect(logic_, &Backup::changed, this, &TYedekleme::refresh);
}

void TYedekleme::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window restored from a minimised state is not opened again.
    if (event->spontaneous())
        return;
    logic_->open();
    fillDrives();
    // Adding items to an empty combo box selects the first one. This refresh sets the selection to
    // the logic's drive, or to none, so the window does not show a drive nobody chose.
    refresh();
}

bool TYedekleme::eventFilter(QObject* watched, QEvent* event)
{
    // A closed list steps to the next entry on an arrow key or the wheel and
    // reports it as chosen: the folder picker would open under the keys of
    // someone only looking through the drives.
    if (watched == drives_ && !stepping_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::Wheel)) {
        bool steps = event->type() == QEvent::Wheel;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            steps = !(key->modifiers() & Qt::AltModifier) &&
                    (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp ||
                     key->key() == Qt::Key_PageDown || key->key() == Qt::Key_Home || key->key() == Qt::Key_End);
        }
        if (steps) {
            stepping_ = true;
            QCoreApplication::sendEvent(drives_, event);
            stepping_ = false;
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TYedekleme::fillDrives()
{
    QSignalBlocker block(drives_);
    drives_->clear();
    for (QChar l : logic_->drives())
        drives_->addItem(logic_->driveCaption(l), QVariant::fromValue(l));
    drives_->addItem(text::kChooseFolder);
}

void TYedekleme::refresh()
{
    status_->setText(logic_->status());
    status_->setStyleSheet(colourOf(logic_->statusTone()));
    instruction_->setText(shownText(logic_->instruction()));
    instruction_->setStyleSheet(colourOf(logic_->instructionTone()));
    result_->setText(logic_->resultLine());
    result_->setVisible(!logic_->resultLine().isEmpty());
    // The line wraps: the window grows to show it whole.
    if (result_->isVisibleTo(this) && layout()) {
        layout()->activate();
        resize(width(), std::max(height(), layout()->totalHeightForWidth(width())));
    }
    save_->setEnabled(logic_->controlsEnabled());
    restore_->setEnabled(logic_->controlsEnabled());
    drives_->setEnabled(logic_->controlsEnabled());
    {
        QSignalBlocker block(drives_);
        drives_->setCurrentIndex(logic_->drive().isNull() ? -1 : logic_->drives().indexOf(logic_->drive()));
    }
    {
        QSignalBlocker block(backups_);
        backups_->clear();
        for (const Restore::OnDrive& b : logic_->backups())
            backups_->addItem(Backup::backupText(b));
        backups_->setCurrentIndex(logic_->chosenBackup());
        backups_->setEnabled(logic_->controlsEnabled() && !logic_->backups().isEmpty());
    }
    if (logic_->animationRunning()) {
        animation_->show();
        animation_->start();
    } else {
        animation_->stop();
        animation_->hide();
    }
    // The end of a backup changes two lines only: they are said to a screen
    // reader, as a message box's text would be.
    if (running_ && !logic_->animationRunning()) {
        QStringList said;
        for (const QString& line : {logic_->status(), logic_->instruction()})
            if (!line.trimmed().isEmpty())
                said << line.trimmed();
        announce(this, said.join(QStringLiteral(". ")));
    }
    running_ = logic_->animationRunning();
}

// QDialog's close handling calls reject() and ignores the close event if the dialog is still
// visible afterwards, so skipping the base call is enough to keep the window open.
void TYedekleme::reject()
{
    if (logic_->requestClose())
        QDialog::reject();
}

}  // namespace zep::backup
