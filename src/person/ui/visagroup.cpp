/*
 * Stacks the visa years and the last seminar date in four rows from the shared FieldSet; the
 * window hides the group in region mode.
 */
#include "person/ui/visagroup.h"

#include "person/ui/fieldset.h"

#include <QVBoxLayout>

namespace zep::person::ui {

VisaGroup::VisaGroup(FieldSet& f, QWidget* parent) : QGroupBox(QStringLiteral("Vize Yılları ve Son Seminer"), parent)
{
    setObjectName(QStringLiteral("visaGroup"));
    using K = FieldSet::Kind;
    auto* l = new QVBoxLayout(this);
    // Three fields share one caption, whose colour the window takes from the first.
    l->addWidget(f.row(QStringLiteral("Hakemlik"), {{"E68", K::Text}, {"E77", K::Text}, {"E78", K::Text}}, this));
    l->addWidget(f.row(QStringLiteral("Antrenörlük"), {{"E69", K::Text}, {"E79", K::Text}, {"E80", K::Text}}, this));
    l->addWidget(f.row(QStringLiteral("Seminer Tar"), {{"M8", K::Date}}, this));
    l->addWidget(f.row(QStringLiteral("Hak.Böl.Viz"), {{"E81", K::Text}}, this));
}

}  // namespace zep::person::ui
