#pragma once

#include <thread>

namespace zep::app {

// One piece of the start's preparation, run on a thread of its own while the
// start goes on; joins when it goes.
class WarmUp {
public:
    explicit WarmUp(void (*step)());
    ~WarmUp();
    WarmUp(const WarmUp&) = delete;
    WarmUp& operator=(const WarmUp&) = delete;

private:
    std::thread thread_;
};

// Loads the system's font configuration (its files and font caches), from the
// first moment of the start: the first window with text would otherwise wait
// for it on the user-interface thread. The font library keeps one
// configuration for the whole process and is safe to use from several
// threads, so the toolkit finds it loaded.
void loadFontConfiguration();

// Connects to the desktop's session bus, once the application object exists.
// The toolkit's accessibility support asks for that connection the first time
// a widget shows or a button gets its text, and waits for it on the
// user-interface thread: a connection, or where there is no bus, the attempt
// to start one. Made here first, it is ready (or known to be missing) when
// asked for. A build without the bus support does nothing.
void connectSessionBus();

}  // namespace zep::app
