/*
 * Stacks the rows from top to bottom in the order of the calls. FieldSet::row also registers the
 * columns, so these fields exist for the set only once this widget has been built.
 */
#include "person/ui/headerleft.h"

#include "person/ui/fieldset.h"

#include <QVBoxLayout>

namespace zep::person::ui {

HeaderLeft::HeaderLeft(FieldSet& f, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("headerLeft"));
    using K = FieldSet::Kind;
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(f.row(QStringLiteral("Adı"), {{"Adi", K::Text}}, this));
    l->addWidget(f.row(QStringLiteral("Soyadı"), {{"Soyadi", K::Text}}, this));
    l->addWidget(f.row(QStringLiteral("Diğer Ad/Unv"), {{"Klup_Yetkilisi", K::Pick}}, this));
    l->addWidget(f.row(QStringLiteral("Bölge"), {{"Vergi_Dairesi", K::Pick}}, this));
    l->addWidget(f.row(QStringLiteral("Unvan"), {{"E43", K::Pick}}, this));
    // Three columns share one caption here. The row and label are named after the first, row_E52
    // and cap_E52, so E56 and M5 are reached through the FieldSet's lookups.
    l->addWidget(f.row(QStringLiteral("Antrenör"), {{"E52", K::Pick}, {"E56", K::Text}, {"M5", K::Date}}, this));
    l->addWidget(f.row(QStringLiteral("Hakem"), {{"E51", K::Pick}, {"E57", K::Text}, {"M6", K::Date}}, this));
    l->addWidget(
        f.row(QStringLiteral("Kuşak"), {{"E25", K::Pick}, {"E58", K::Text}, {"M7", K::Date}, {"Stil", K::Pick}}, this));
    l->addWidget(f.row(QStringLiteral("Poomse / Mil"), {{"E74", K::Text}, {"M9", K::Date}}, this));
    l->addWidget(f.row(QStringLiteral("Dosya No"), {{"DosyaNo", K::Text}}, this));
    l->addWidget(f.row(QStringLiteral("Eski Kuşağı"), {{"E75", K::Pick}}, this));
    // Takes the spare height, so the rows stay together at the top.
    l->addStretch();
}

}  // namespace zep::person::ui
