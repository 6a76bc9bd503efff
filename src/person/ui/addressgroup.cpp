/*
 * Builds the address rows through FieldSet, each with two text fields under one caption.
 */
#include "person/ui/addressgroup.h"

#include "person/ui/fieldset.h"

#include <QVBoxLayout>

namespace zep::person::ui {

AddressGroup::AddressGroup(FieldSet& f, QWidget* parent) : QGroupBox(QStringLiteral("Adresler"), parent)
{
    setObjectName(QStringLiteral("addressGroup"));
    using K = FieldSet::Kind;
    auto* l = new QVBoxLayout(this);
    l->addWidget(f.row(QStringLiteral("Posta Adresi"), {{"Adres", K::Text}, {"Sokak", K::Text}}, this));
    // The field names do not follow the captions: Mahalle and No1 belong to the business address,
    // Semt and Cadde to the home address.
    l->addWidget(f.row(QStringLiteral("İş Adresi"), {{"Mahalle", K::Text}, {"No1", K::Text}}, this));
    l->addWidget(f.row(QStringLiteral("Ev Adresi"), {{"Semt", K::Text}, {"Cadde", K::Text}}, this));
    l->addWidget(f.row(QStringLiteral("Salon Adresi"), {{"E59", K::Text}, {"E60", K::Text}}, this));
}

}  // namespace zep::person::ui
