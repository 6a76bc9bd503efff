#pragma once

#include <QWidget>

namespace zep::person::ui {

class FieldSet;

// The left column of the header: names, region, title, grades, belt.
class HeaderLeft : public QWidget {
public:
    HeaderLeft(FieldSet& fields, QWidget* parent = nullptr);
};

}  // namespace zep::person::ui
