#pragma once

#include <QWidget>

class QMovie;
class QTimer;

namespace zep::backup {

// The copy animation: an animation file when Qt can read its format, else a
// busy animation of our own (a ring of dots going round).
class BusyAnimation : public QWidget {
    Q_OBJECT
public:
    explicit BusyAnimation(QWidget* parent = nullptr);

    // Loads an animation file; a file Qt cannot read is ignored and the
    // animation of our own stays. True when the file is used.
    bool loadFile(const QString& hostPath);
    bool usesFile() const { return movie_ != nullptr; }

    void start();
    void stop();
    bool running() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMovie* movie_ = nullptr;
    QTimer* timer_;
    int step_ = 0;
};

}  // namespace zep::backup
