#pragma once

#include <QObject>
#include <functional>

namespace zep::person::ui {

// Passes every typed character of the edits it watches through the Turkish
// upper-case key filter (i -> İ, ı -> I, a -> A).
class UpperCaseFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool sending_ = false;
};

// Enter moves to the next control (and is swallowed), the down arrow to the
// next and the up arrow to the previous one, unless `paused` says a grid has
// the focus.
class NavigationFilter : public QObject {
public:
    NavigationFilter(QWidget* window, std::function<bool()> paused);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    std::function<bool()> paused_;
};

}  // namespace zep::person::ui
