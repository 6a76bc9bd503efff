#pragma once

#include <QWidget>

namespace zep::person::ui {

class FieldSet;

// The person's photo with the buttons "Ekle" and "Sil".
class PhotoBox : public QWidget {
public:
    PhotoBox(FieldSet& fields, QWidget* parent = nullptr);
};

}  // namespace zep::person::ui
