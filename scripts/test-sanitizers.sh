#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer in a
# build folder of its own and runs them through CTest.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZEP_SANITIZE_BUILD_DIR:-$top/build-sanitize}"
ZEP_BUILD_DIR="$build" ZEP_BUILD_TYPE=Debug ZEP_CMAKE_ARGS="-DZEP_SANITIZE=ON" "$top/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" "$@"
