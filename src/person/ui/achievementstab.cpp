/*
 * Lays out a tab whose one content is the place for gridAchievements, the name under which
 * DetailGrids::attach() looks for that grid's container.
 */
#include "person/ui/achievementstab.h"

#include "person/ui/gridplace.h"

#include <QVBoxLayout>

namespace zep::person::ui {

AchievementsTab::AchievementsTab(FieldSet&, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tabAchievements"));
    auto* l = new QVBoxLayout(this);
    l->addWidget(
        gridPlace(QStringLiteral("gridAchievements"), QStringLiteral("Başarı, Derece, Ödül ve Cezalar"), this));
}

}  // namespace zep::person::ui
