#pragma once

#include <QWidget>

namespace zep::person::ui {

class FieldSet;

// The tab "Sporcu Lisans": the place of the licence grid.
class LicenceTab : public QWidget {
public:
    LicenceTab(FieldSet& fields, QWidget* parent = nullptr);
};

}  // namespace zep::person::ui
