#pragma once

#include <QGroupBox>

namespace zep::person::ui {

class FieldSet;

// The group "Adresler": each address with its district and province part.
class AddressGroup : public QGroupBox {
public:
    AddressGroup(FieldSet& fields, QWidget* parent = nullptr);
};

}  // namespace zep::person::ui
