#pragma once

#include <QLabel>
#include <QPixmap>

class QLineEdit;

namespace zep::login {

// The Turkish upper-case filter: every typed key becomes its Turkish capital
// (i -> İ, ı -> I, ...); what the field already holds stays as it is.
void useTurkishUpper(QLineEdit* edit);

struct ClubFieldDef;
// A field of the club identity: named after its column, as long as the
// column takes, typed through the upper-case filter.
QLineEdit* clubFieldEdit(const ClubFieldDef& def, QWidget* parent);

// The federation's emblem: a round badge with the star and crescent and the
// letters TZF, for the login and the main window. The login's size is a
// picture prepared ahead from drawEmblem (the first text and paths drawn
// would otherwise delay the login window); other sizes are drawn.
QPixmap federationEmblem(int size);

// The emblem drawn now.
QPixmap drawEmblem(int size);

// A label that reports a click and a double click.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

}  // namespace zep::login
