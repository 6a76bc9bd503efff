#include "person/ui/personaltab.h"

#include "person/ui/addressgroup.h"
#include "person/ui/fieldset.h"
#include "person/ui/gridplace.h"
#include "person/ui/identitygroup.h"
#include "person/ui/phonegroup.h"
#include "person/ui/physicalgroup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zep::person::ui {

PersonalTab::PersonalTab(FieldSet& f, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabPersonal"));
    using K = FieldSet::Kind;
    auto* l = new QGridLayout(this);

    auto* left = new QVBoxLayout;
    auto* clubLine = new QHBoxLayout;
    QWidget* clubRow = f.row(QStringLiteral("Kulübü"), {{"E16", K::Pick}}, this);
    clubLine->addWidget(clubRow, 1);
    auto* newClub = new QPushButton(QStringLiteral("..."), this);
    newClub->setObjectName(QStringLiteral("YeniKlup"));
    newClub->setToolTip(QStringLiteral("Yeni Klüp Ekle"));
    newClub->setAccessibleName(QStringLiteral("Yeni Klüp Ekle"));
    newClub->setAutoDefault(false);
    newClub->setMaximumWidth(30);
    clubLine->addWidget(newClub);
    // Region mode shows the club of the installation as plain text.
    auto* clubName = new QLabel(this);
    clubName->setObjectName(QStringLiteral("clubName"));
    clubName->hide();
    clubLine->addWidget(clubName, 1);
    auto* individual = new QCheckBox(QStringLiteral("Ferdi Sporcu"), this);
    individual->setObjectName(QStringLiteral("Ferdi"));
    clubLine->addWidget(individual);
    left->addLayout(clubLine);

    left->addWidget(gridPlace(QStringLiteral("gridGymCoach"), QStringLiteral("Salon ve Antrenörleri"), this));
    left->addWidget(f.row(QStringLiteral("Salonu"), {{"E49", K::Text}}, this));
    left->addWidget(f.row(QStringLiteral("Antrenörü"), {{"E48", K::Text}}, this));
    left->addWidget(f.row(QStringLiteral("Yabancı Diller ve Seviyesi"), {{"E33", K::Text}}, this));
    left->addWidget(f.row(QStringLiteral("Bitirdiği Okul ve Eğitimi"), {{"E14", K::Text}}, this));
    left->addWidget(f.row(QStringLiteral("Mesleği"), {{"E70", K::Text}}, this));
    left->addWidget(f.row(QStringLiteral("Sağlık Bilgileri"), {{"E72", K::Text}}, this));
    left->addWidget(f.row(QStringLiteral("Düşünceler"), {{"E71", K::Text}}, this));
    left->addWidget(f.row(QStringLiteral("Ceza Durumu"), {{"E73", K::Text}}, this));
    left->addWidget(new AddressGroup(f, this));
    left->addWidget(new PhoneGroup(f, this));
    left->addStretch();

    auto* right = new QVBoxLayout;
    right->addWidget(new IdentityGroup(f, this));
    right->addWidget(new PhysicalGroup(f, this));
    right->addStretch();

    l->addLayout(left, 0, 0);
    l->addLayout(right, 0, 1);
}

}  // namespace zep::person::ui
