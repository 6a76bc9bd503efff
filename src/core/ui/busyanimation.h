#pragma once

#include <QWidget>

class QMovie;
class QTimer;

namespace zep {

// The copy animation shown while a long operation runs: the animation file
// when Qt can play its format, else one of our own (sheets flying from one
// folder to another).
class BusyAnimation : public QWidget {
    Q_OBJECT
public:
    explicit BusyAnimation(QWidget* parent = nullptr);

    // Loads an animation file; true when it is used. A file Qt cannot play
    // leaves our own animation.
    bool loadFile(const QString& hostPath);
    bool usesFile() const { return movie_ != nullptr; }

    void start();
    void stop();
    bool running() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QMovie* movie_ = nullptr;
    QTimer* timer_;
    int frame_ = 0;
};

// The program's rule for the animation file "copy.avi": load it when it
// exists; a file that is not an animation at all (a broken download) is
// deleted, read-only attribute cleared first. A well-formed AVI that Qt cannot
// play is kept for the platforms that do.
void loadAnimationFile(BusyAnimation& animation, const QString& hostPath);

}  // namespace zep
