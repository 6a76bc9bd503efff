/*
 * Nests a widget with the given name inside a captioned box named with "Box" added; the box is
 * returned, so the inner place is found by its object name.
 */
#include "person/ui/gridplace.h"

#include <QGroupBox>
#include <QVBoxLayout>

namespace zep::person::ui {

QWidget* gridPlace(const QString& objectName, const QString& caption, QWidget* parent)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(objectName + QStringLiteral("Box"));
    auto* bl = new QVBoxLayout(box);
    auto* place = new QWidget(box);
    place->setObjectName(objectName);
    auto* pl = new QVBoxLayout(place);
    pl->setContentsMargins(0, 0, 0, 0);
    place->setMinimumHeight(80);
    bl->addWidget(place);
    return box;
}

}  // namespace zep::person::ui
