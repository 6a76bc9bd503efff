/*
 * Lays out six phone and e-mail fields in a grid of three rows and two columns; the rows come from
 * the shared FieldSet, through which the window later reaches their edits.
 */
#include "person/ui/phonegroup.h"

#include "person/ui/fieldset.h"

#include <QGridLayout>

namespace zep::person::ui {

PhoneGroup::PhoneGroup(FieldSet& f, QWidget* parent) : QGroupBox(QStringLiteral("Telefonlar"), parent)
{
    setObjectName(QStringLiteral("phoneGroup"));
    using K = FieldSet::Kind;
    auto* l = new QGridLayout(this);
    l->addWidget(f.row(QStringLiteral("İrtibat Tel"), {{"Telefonlar", K::Text}}, this), 0, 0);
    // The last two arguments are grid row and column, so this field stands to the right of the
    // first.
    l->addWidget(f.row(QStringLiteral("İş Tel"), {{"E10", K::Text}}, this), 0, 1);
    l->addWidget(f.row(QStringLiteral("Ev Tel"), {{"E61", K::Text}}, this), 1, 0);
    l->addWidget(f.row(QStringLiteral("Cep Tel"), {{"E62", K::Text}}, this), 1, 1);
    l->addWidget(f.row(QStringLiteral("Fax No"), {{"Fax", K::Text}}, this), 2, 0);
    l->addWidget(f.row(QStringLiteral("e-mail Adresi"), {{"E63", K::Text}}, this), 2, 1);
}

}  // namespace zep::person::ui
