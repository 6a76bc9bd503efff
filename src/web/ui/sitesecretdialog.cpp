/*
 * Builds a form with one masked field and writes its text to the settings only when isSiteSecret()
 * accepts it. "Kaydet" leads to save() and not straight to accept(), so a bad entry shows a note
 * and leaves the window open. "Vazgeç" closes it with nothing written.
 */
#include "web/ui/sitesecretdialog.h"

#include "core/settings.h"
#include "web/credential.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zep::web {

SiteSecretDialog::SiteSecretDialog(Settings& install, QWidget* parent)
    : QDialog(parent), install_(install), secret_(new QLineEdit(this)), note_(new QLabel(this))
{
    setObjectName(QStringLiteral("SiteSecretDialog"));
    setWindowTitle(QStringLiteral("Kulüp Anahtarı"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Federasyondan aldığınız kulüp anahtarı:"), this));
    secret_->setObjectName(QStringLiteral("secret"));
    secret_->setEchoMode(QLineEdit::Password);
    // Twice the 64 digits the note speaks of, which leaves room for blanks pasted around them.
    secret_->setMaxLength(128);
    layout->addWidget(secret_);
    note_->setObjectName(QStringLiteral("note"));
    layout->addWidget(note_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Kaydet"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("save"));
    buttons->addButton(QStringLiteral("Vazgeç"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &SiteSecretDialog::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void SiteSecretDialog::save()
{
    // Outer blanks and capitals are evened out before the check, so " AB12... " is tested and
    // stored as "ab12...".
    const QString text = secret_->text().trimmed().toLower();
    if (!isSiteSecret(text)) {
        note_->setText(QStringLiteral("Anahtar 64 haneden oluşur (0-9 ve a-f)."));
        return;
    }
    install_.setValue(kSiteSecretSetting, text);
    install_.sync();
    accept();
}

}  // namespace zep::web
