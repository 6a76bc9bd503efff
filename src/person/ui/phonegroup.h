#pragma once

#include <QGroupBox>

namespace zep::person::ui {

class FieldSet;

// The group "Telefonlar".
class PhoneGroup : public QGroupBox {
public:
    PhoneGroup(FieldSet& fields, QWidget* parent = nullptr);
};

}  // namespace zep::person::ui
