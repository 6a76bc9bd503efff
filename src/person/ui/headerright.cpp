/*
 * Stacks registered FieldSet rows around two controls built by hand, a drop-down and a tick box.
 * Those two are not in the FieldSet, so FieldSet::show does not fill them and its callbacks do not
 * report them; their object names are the way to find them.
 */
#include "person/ui/headerright.h"

#include "person/ui/fieldset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zep::person::ui {

HeaderRight::HeaderRight(FieldSet& f, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("headerRight"));
    using K = FieldSet::Kind;
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(f.row(QStringLiteral("Sicil Numarası"), {{"Vergi_Numarasi", K::Text}}, this));
    l->addWidget(f.row(QStringLiteral("Lisans No/V.Yılı"), {{"E26", K::Text}, {"E67", K::Text}}, this));
    l->addWidget(f.row(QStringLiteral("Sporcu"), {{"E50", K::Pick}}, this));
    l->addWidget(f.row(QStringLiteral("Branş/Kategori"), {{"E53", K::Pick}}, this));
    l->addWidget(f.row(QStringLiteral("Diğer Branş 1"), {{"E54", K::Pick}}, this));
    l->addWidget(f.row(QStringLiteral("Diğer Branş 2"), {{"E55", K::Pick}}, this));

    auto* count = new QWidget(this);
    // Follows the "row_" naming of FieldSet::row, so this row can be looked up by name like the
    // others.
    count->setObjectName(QStringLiteral("row_Kullanici"));
    auto* cl = new QHBoxLayout(count);
    cl->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("Katılm Sayısı"), count);
    // The same width as the captions made by FieldSet::row, which keeps the drop-down in line with
    // the edits.
    caption->setMinimumWidth(110);
    cl->addWidget(caption);
    auto* box = new QComboBox(count);
    box->setObjectName(QStringLiteral("Kullanici"));
    box->addItems(PersonForm::competeCounts());
    cl->addWidget(box, 1);
    l->addWidget(count);

    l->addWidget(f.row(QStringLiteral("Kilo"), {{"E38", K::Text}}, this));
    l->addWidget(f.row(QStringLiteral("Cinsiyet"), {{"E15", K::Pick}}, this));
    auto* notActive = new QCheckBox(QStringLiteral("Faal Değil"), this);
    notActive->setObjectName(QStringLiteral("Tip"));
    l->addWidget(notActive);
    l->addStretch();
}

}  // namespace zep::person::ui
