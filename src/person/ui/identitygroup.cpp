/*
 * Lists the fields in reading order and places them in a two-column grid, each as a FieldSet row
 * of its own with one caption and one field. Building the group registers the columns in the
 * shared set.
 */
#include "person/ui/identitygroup.h"

#include "person/ui/fieldset.h"

#include <QGridLayout>

namespace zep::person::ui {

IdentityGroup::IdentityGroup(FieldSet& f, QWidget* parent) : QGroupBox(QStringLiteral("Nüfus Bilgileri"), parent)
{
    setObjectName(QStringLiteral("identityGroup"));
    using K = FieldSet::Kind;
    // The order decides the position: an entry put in the middle shifts those after it, and may
    // push one into the next column.
    const QList<QPair<QString, FieldSet::Field>> rows = {
        {QStringLiteral("TC Kimlik No"), {"E42", K::Text}},
        {QStringLiteral("Pasaport No"), {"E24", K::Text}},
        {QStringLiteral("NC. Seri No"), {"E21", K::Text}},
        {QStringLiteral("Baba Adı"), {"E23", K::Text}},
        {QStringLiteral("Ana Adı"), {"E22", K::Text}},
        {QStringLiteral("Doğum Yeri"), {"E17", K::Text}},
        {QStringLiteral("Doğum Tarihi"), {"M3", K::Date}},
        {QStringLiteral("Kan Grubu"), {"E39", K::Text}},
        {QStringLiteral("Dini"), {"E44", K::Text}},
        {QStringLiteral("Med.Hali"), {"E18", K::Pick}},
        {QStringLiteral("Kızlık Soyadı"), {"E47", K::Text}},
        {QStringLiteral("İl"), {"E27", K::Text}},
        {QStringLiteral("İlçe"), {"E28", K::Text}},
        {QStringLiteral("Mahalle"), {"E29", K::Text}},
        {QStringLiteral("Köy"), {"E40", K::Text}},
        {QStringLiteral("Cilt No"), {"E31", K::Text}},
        {QStringLiteral("Hane No"), {"E30", K::Text}},
        {QStringLiteral("Sıra No"), {"E32", K::Text}},
        {QStringLiteral("Veriliş Nedeni"), {"E19", K::Text}},
        {QStringLiteral("Verildiği Yer"), {"E41", K::Text}},
        {QStringLiteral("Verildiği Tarih"), {"M4", K::Date}},
    };
    auto* l = new QGridLayout(this);
    // Fills eleven rows downwards before starting the next column: index 10 (E47) goes to row 10,
    // column 0, and index 11 (E27) to row 0, column 1. The last, index 20 (M4), lands in row 9,
    // column 1.
    for (int i = 0; i < rows.size(); ++i)
        l->addWidget(f.row(rows[i].first, {rows[i].second}, this), i % 11, i / 11);
}

}  // namespace zep::person::ui
