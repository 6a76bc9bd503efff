#pragma once

#include "core/context.h"
#include "data/db.h"
#include "list/visawatch.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace zep::list {

// "Vize ve Lisans Takibi": the active persons whose licence has no visa for
// the current season or whose coach or referee visa year is behind, each with
// what is missing. Printed (and from the preview exported) like the lists; a
// double click opens the person.
class TVizeTakip : public QDialog {
    Q_OBJECT
public:
    TVizeTakip(Context& ctx, db::Connection& c, QWidget* parent = nullptr);

    // How the list is printed and how a person is opened; the program sets them.
    std::function<void(const reports::Report&)> preview;
    std::function<void(qint64 key)> openPerson;

    // Reads the list again (each showing does).
    void refresh();
    const QList<VisaLapse>& lapses() const { return lapses_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void print();

    Context& ctx_;
    db::Connection& c_;
    QList<VisaLapse> lapses_;
    QLabel* heading_;
    QTableWidget* grid_;
    QPushButton* printButton_;
    QPushButton* closeButton_;
};

}  // namespace zep::list
