/*
 * Lays the tab out in two rows of two cells: the coach and referee grids above, belts and seminars
 * below. The belt cell is a nested layout, which keeps the style button and the summary directly
 * under the belt grid.
 */
#include "person/ui/careertab.h"

#include "person/ui/gridplace.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zep::person::ui {

CareerTab::CareerTab(FieldSet&, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabCareer"));
    auto* l = new QGridLayout(this);
    l->addWidget(gridPlace(QStringLiteral("gridCoach"), QStringLiteral("Antrenörlük Kariyeri"), this), 0, 0);
    l->addWidget(gridPlace(QStringLiteral("gridReferee"), QStringLiteral("Hakemlik Kariyeri"), this), 0, 1);

    auto* belts = new QVBoxLayout;
    belts->addWidget(gridPlace(QStringLiteral("gridBelts"), QStringLiteral("Kuşak Bilgileri"), this));
    auto* styleLine = new QHBoxLayout;
    auto* addStyle = new QPushButton(QStringLiteral("Stil Ekle"), this);
    addStyle->setObjectName(QStringLiteral("StilEkle"));
    // In a dialog a push button can take Enter as its click; turning this off keeps Enter for the
    // other controls.
    addStyle->setAutoDefault(false);
    styleLine->addWidget(addStyle);
    auto* summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("StilBilgileri"));
    summary->setToolTip(QStringLiteral("Stil Bilgileri"));
    // The stretch gives the label the width that the button leaves.
    styleLine->addWidget(summary, 1);
    belts->addLayout(styleLine);
    l->addLayout(belts, 1, 0);
    l->addWidget(gridPlace(QStringLiteral("gridSeminars"), QStringLiteral("Katıldığı Seminerler"), this), 1, 1);
}

}  // namespace zep::person::ui
