/*
 * Builds the photo area: a fixed frame above the buttons "Ekle" and "Sil", with no behaviour of
 * its own, since TMusteriGiris2 finds the parts by object name and drives them.
 */
#include "person/ui/photobox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zep::person::ui {

PhotoBox::PhotoBox(FieldSet&, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("photoBox"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    auto* photo = new QLabel(this);
    photo->setObjectName(QStringLiteral("photo"));
    photo->setFixedSize(100, 120);
    // Any picture is stretched to 100 x 120, whatever its proportions.
    photo->setScaledContents(true);
    // The photo's place stays while no photo is shown, so that the buttons
    // below it do not move with it.
    QSizePolicy keep = photo->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    photo->setSizePolicy(keep);
    photo->hide();
    l->addWidget(photo, 0, Qt::AlignHCenter);
    auto* number = new QLabel(this);
    number->setObjectName(QStringLiteral("photoNumber"));
    number->hide();
    l->addWidget(number);
    auto* buttons = new QHBoxLayout;
    for (const QString& name : {QStringLiteral("Ekle"), QStringLiteral("Sil")}) {
        auto* b = new QPushButton(name, this);
        // The caption doubles as the object name the window searches for, so renaming one breaks
        // its click and shortcut.
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    l->addLayout(buttons);
}

}  // namespace zep::person::ui
