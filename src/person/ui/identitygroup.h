#pragma once

#include <QGroupBox>

namespace zep::person::ui {

class FieldSet;

// The group "Nüfus Bilgileri": the identity card and civil registry.
class IdentityGroup : public QGroupBox {
public:
    IdentityGroup(FieldSet& fields, QWidget* parent = nullptr);
};

}  // namespace zep::person::ui
