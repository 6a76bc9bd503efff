#pragma once

#include <QWidget>

namespace zep::person::ui {

class FieldSet;

// The tab "Kişisel Bilgiler": club, gym and coach, personal notes and the groups of addresses, phones, identity and
// sizes.
class PersonalTab : public QWidget {
public:
    PersonalTab(FieldSet& fields, QWidget* parent = nullptr);
};

}  // namespace zep::person::ui
