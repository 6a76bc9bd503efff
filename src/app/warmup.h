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

// Connects to the desktop's session bus on a thread of its own, once the
// application object exists. The toolkit's accessibility support asks for that
// connection the first time a window shows or a button gets its text, and
// waits for it on the user-interface thread: a connection, or where there is no
// bus, the attempt to start one. Made here first, it is ready (or known to be
// missing) when asked for. Joins when it goes; a build without the bus
// support does nothing.
class SessionBusWarmUp {
public:
    SessionBusWarmUp();
    ~SessionBusWarmUp();
    SessionBusWarmUp(const SessionBusWarmUp&) = delete;
    SessionBusWarmUp& operator=(const SessionBusWarmUp&) = delete;

private:
    std::thread thread_;
};

}  // namespace zep::app
