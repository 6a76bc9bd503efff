#pragma once

namespace zep {

// With ZEP_STARTUP_TRACE set, prints "zep-trace <ms> <what>" to standard error:
// milliseconds on the monotonic clock, counted from the value of the variable
// when it is a number of nanoseconds on that clock (the start-up benchmark
// passes the moment it started the process), else from the first mark. Off,
// a mark costs one test of a flag read once.
void startupMark(const char* what);

}  // namespace zep
