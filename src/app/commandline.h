#pragma once

#include <optional>

namespace zep::app {

// The options that need no window: "--help" and "--version" are answered on
// standard output before anything asks for a display, so that they work on a
// terminal without one. Returns the exit code when the program is to end
// here; nothing when it starts as usual (the other options, Qt's own among
// them, are read once the application exists).
std::optional<int> answerWithoutDisplay(int argc, char** argv);

}  // namespace zep::app
