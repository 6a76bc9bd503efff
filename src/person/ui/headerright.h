#pragma once

#include <QWidget>

namespace zep::person::ui {

class FieldSet;

// The right column of the header: registry and licence numbers, kind, branches, count, weight, sex and the tick box
// "Faal Değil".
class HeaderRight : public QWidget {
public:
    HeaderRight(FieldSet& fields, QWidget* parent = nullptr);
};

}  // namespace zep::person::ui
