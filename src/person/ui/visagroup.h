#pragma once

#include <QGroupBox>

namespace zep::person::ui {

class FieldSet;

// The group "Vize Yılları ve Son Seminer".
class VisaGroup : public QGroupBox {
public:
    VisaGroup(FieldSet& fields, QWidget* parent = nullptr);
};

}  // namespace zep::person::ui
