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

// The weight an athlete is saved without reads "0" (the save fills it in,
// and it stays on the form when a later check stops the save). That "0"
// means no weight: a digit typed into the field replaces it instead of
// joining it, wherever the cursor stands ("0" then 65 gives 65, not 065).
class StandInZeroFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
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
