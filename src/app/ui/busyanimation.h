#pragma once

#include <QWidget>

class QMovie;
class QTimer;

namespace zep::app {

// The copy animation shown while a download runs: the animation file when Qt
// can play its format, else one of our own (sheets flying from one folder to
// another).
class BusyAnimation : public QWidget {
    Q_OBJECT
public:
    explicit BusyAnimation(QWidget* parent = nullptr);

    // Loads the animation file. A file that is not an animation at all (a
    // broken download) is deleted, read-only attribute cleared first; a
    // well-formed AVI that Qt cannot play is kept for another platform's use.
    void loadFile(const QString& hostPath);
    bool usesFile() const { return movie_ != nullptr; }

    void start();
    void stop();
    bool running() const;

    QSize sizeHint() const override { return {260, 60}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QMovie* movie_ = nullptr;
    QTimer* timer_;
    int frame_ = 0;
};

}  // namespace zep::app
