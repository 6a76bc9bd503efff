#!/usr/bin/env bash
# Configures and builds into ./build (or $ZEP_BUILD_DIR), in parallel.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZEP_BUILD_DIR:-$top/build}"
gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --parallel "$(nproc)"
