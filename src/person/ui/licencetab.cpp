/*
 * Lays out a single captioned place for a grid, found by the name gridLicences, and adds no fields
 * to the FieldSet.
 */
#include "person/ui/licencetab.h"

#include "person/ui/gridplace.h"

#include <QVBoxLayout>

namespace zep::person::ui {

LicenceTab::LicenceTab(FieldSet&, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabLicence"));
    auto* l = new QVBoxLayout(this);
    l->addWidget(gridPlace(QStringLiteral("gridLicences"), QStringLiteral("Sporcu Lisans Bilgileri"), this));
}

}  // namespace zep::person::ui
