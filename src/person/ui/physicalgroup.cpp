/*
 * Lays out seven size fields, each a caption and a column name, as text rows made by the shared
 * FieldSet.
 */
#include "person/ui/physicalgroup.h"

#include "person/ui/fieldset.h"

#include <QGridLayout>

namespace zep::person::ui {

PhysicalGroup::PhysicalGroup(FieldSet& f, QWidget* parent) : QGroupBox(QStringLiteral("Fiziksel Durum"), parent)
{
    setObjectName(QStringLiteral("physicalGroup"));
    using K = FieldSet::Kind;
    const QList<QPair<QString, const char*>> rows = {
        {QStringLiteral("Boy"), "E37"},
        {QStringLiteral("Beden"), "E34"},
        {QStringLiteral("Elbise Ölçüsü"), "E35"},
        {QStringLiteral("Ayakkabı No"), "E36"},
        {QStringLiteral("Zorvan Beden No"), "E64"},
        {QStringLiteral("Zorvan Ayak.No"), "E65"},
        {QStringLiteral("Spor Ayak.No"), "E66"},
    };
    auto* l = new QGridLayout(this);
    // The grid fills downwards, four to a column: i = 3 gives row 3, column 0, and i = 4 gives row
    // 0, column 1.
    for (int i = 0; i < rows.size(); ++i)
        l->addWidget(f.row(rows[i].first, {{QLatin1String(rows[i].second), K::Text}}, this), i % 4, i / 4);
}

}  // namespace zep::person::ui
