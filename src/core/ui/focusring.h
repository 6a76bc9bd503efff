#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

class QApplication;

namespace zep {

// The focus of every window drawn the same way: a band of two pixels around
// the control with the focus, dark on a light window and light on a dark one,
// always at least 3:1 against what is around it (the style's own focus marks
// are faint, and on buttons look like the default button's). A control that
// shows its focus itself (the main window's menu panel) says so with the
// property "zepOwnFocus". The band stands over the window (or the scrolled
// area) the control is in, so no narrow row around the control cuts it.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    // Follows the focus in the whole program from now on.
    static void install(QApplication& app);
    // The ring of the program (null before install).
    static FocusRing* instance();

    // The band's colour against a background: of a dark and a light colour
    // (and black and white) the one that stands out most.
    static QColor colourAgainst(const QColor& background);
    // The contrast of two colours as the accessibility guidelines measure it
    // (1 to 21).
    static double contrast(const QColor& a, const QColor& b);

    // The control it is around (null: none, the ring is hidden).
    QWidget* widget() const { return target_; }
    QColor colour() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    FocusRing();
    void follow(QWidget* now);
    void place();
    void unwatch();

    QPointer<QWidget> target_;
    QList<QPointer<QWidget>> watched_;
};

}  // namespace zep
