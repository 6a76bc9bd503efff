#pragma once

namespace zep::reports {

// The running number of a list's rows. When the restart mark is set, the
// first step to a row clears it and starts again from 0; every row reached
// adds one; reaching the end sets the counter back to 0, so printing the same
// list again from the preview numbers it from 1 again.
class RunningNumber {
public:
    void setRestart() { restart_ = true; }
    bool restartMark() const { return restart_; }
    int step()
    {
        if (restart_) {
            restart_ = false;
            counter_ = 0;
        }
        return ++counter_;
    }
    void reachEnd() { counter_ = 0; }
    int value() const { return counter_; }

private:
    bool restart_ = false;
    int counter_ = 0;
};

}  // namespace zep::reports
