#pragma once

#include <QWidget>

namespace zep::person::ui {

class FieldSet;

// The tab "Kariyer Bilgileri": the places of the coach, referee, belt and seminar grids, the button "Stil Ekle" and the
// summary "Stil Bilgileri".
class CareerTab : public QWidget {
public:
    CareerTab(FieldSet& fields, QWidget* parent = nullptr);
};

}  // namespace zep::person::ui
