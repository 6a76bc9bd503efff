#pragma once

#include <QGroupBox>

namespace zep::person::ui {

class FieldSet;

// The group "Fiziksel Durum": sizes.
class PhysicalGroup : public QGroupBox {
public:
    PhysicalGroup(FieldSet& fields, QWidget* parent = nullptr);
};

}  // namespace zep::person::ui
