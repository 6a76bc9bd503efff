#include "person/ui/photobox.h"

#include <QFrame>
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
    // A frame marks the photo's place, with a photo or without one.
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("photoFrame"));
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    frame->setLineWidth(1);
    const int border = frame->frameWidth();
    frame->setFixedSize(100 + 2 * border, 120 + 2 * border);
    auto* inFrame = new QVBoxLayout(frame);
    inFrame->setContentsMargins(border, border, border, border);
    auto* photo = new QLabel(frame);
    photo->setObjectName(QStringLiteral("photo"));
    photo->setFixedSize(100, 120);
    photo->setScaledContents(true);
    photo->setAccessibleName(QStringLiteral("Sporcunun fotoğrafı"));
    // The photo's place stays while no photo is shown, so that the buttons
    // below it do not move with it.
    QSizePolicy keep = photo->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    photo->setSizePolicy(keep);
    photo->hide();
    inFrame->addWidget(photo);
    l->addWidget(frame, 0, Qt::AlignHCenter);
    auto* number = new QLabel(this);
    number->setObjectName(QStringLiteral("photoNumber"));
    number->hide();
    l->addWidget(number);
    auto* buttons = new QHBoxLayout;
    for (const QString& name : {QStringLiteral("Ekle"), QStringLiteral("Sil")}) {
        auto* b = new QPushButton(name, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    l->addLayout(buttons);
}

}  // namespace zep::person::ui
