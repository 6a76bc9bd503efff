#pragma once

#include <thread>

namespace zep::app {

// Loads the system's font configuration (its files and font caches) on a
// thread of its own, from the first moment of the start: the first window
// with text would otherwise wait for it on the user-interface thread. The
// font library keeps one configuration for the whole process and is safe to
// use from several threads, so the toolkit finds it loaded. Joins when it goes.
class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

private:
    std::thread thread_;
};

}  // namespace zep::app
