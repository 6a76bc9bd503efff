#pragma once

#include <QWidget>

namespace zep::person::ui {

class FieldSet;

// The tab "Başarı ve Cezalar": the place of the achievements grid.
class AchievementsTab : public QWidget {
public:
    AchievementsTab(FieldSet& fields, QWidget* parent = nullptr);
};

}  // namespace zep::person::ui
