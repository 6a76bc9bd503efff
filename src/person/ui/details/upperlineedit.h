#pragma once

#include <QLineEdit>

namespace zep::person::ui {

// A line edit whose typed keys pass the Turkish upper-case filter (i -> İ,
// ı -> I, a..z -> A..Z) as they are typed; pasted text is filtered the same way.
class UpperLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit UpperLineEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromFilter(const QString& text);
    void inputMethodEvent(QInputMethodEvent* e) override;
};

}  // namespace zep::person::ui
