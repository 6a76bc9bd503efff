#pragma once

namespace zep::app {

// The program's entry sequence; returns when the main window has closed.
int run(int argc, char** argv);

}  // namespace zep::app
