#pragma once

#include "dashboard/dashboard.h"

#include <QDialog>

class QLabel;
class QPainter;
class QPushButton;
class QRect;
class QChartView;

namespace zep {
struct Context;
namespace db {
class Connection;
}
}  // namespace zep

namespace zep::dashboard {

// "Genel Durum": the registry's figures as numbers and plots (persons by
// belt, by age group, new persons month by month), read anew each time the
// window opens; "Yazdır" prints what it shows on one landscape page.
class TGenelDurum : public QDialog {
    Q_OBJECT
public:
    TGenelDurum(Context& ctx, db::Connection& c, QWidget* parent = nullptr);

    // Reads the figures and fills the window (what opening it does).
    void refresh();
    const Figures& figures() const { return figures_; }

    // The window's content drawn into a page rectangle, as printing draws it.
    void paintPage(QPainter& painter, const QRect& page);
    void print();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillTiles();
    void fillCharts();

    Context& ctx_;
    db::Connection& c_;
    Figures figures_;
    QWidget* content_ = nullptr;
    QLabel* heading_ = nullptr;
    QList<QLabel*> tiles_;
    QChartView* belts_ = nullptr;
    QChartView* ages_ = nullptr;
    QChartView* months_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};

}  // namespace zep::dashboard
