#!/usr/bin/env bash
# Installs the Debian packages that are missing (setup.sh), configures ./build
# (or $ZEP_BUILD_DIR) when it is not configured yet, and builds every target,
# or only the targets named: ./scripts/build.sh zep zepadmin
#   CMAKE_BUILD_PARALLEL_LEVEL  parallel jobs (default: the number of cores)
#   ZEP_BUILD_TYPE             the build type of a new build folder
#                              (default RelWithDebInfo)
#   ZEP_CMAKE_ARGS             further options for a new build folder
# A configure that fails leaves no cache behind, so the next run configures
# afresh instead of building a half-configured folder.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh"
build="${ZEP_BUILD_DIR:-$top/build}"

configured() {
  [ -f "$build/CMakeCache.txt" ] && { [ -f "$build/build.ninja" ] || [ -f "$build/Makefile" ]; }
}
if ! configured; then
  # What an earlier configure that failed left (a cache without build files)
  # would only make this one fail too.
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
  gen=()
  command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
  read -r -a extra <<<"${ZEP_CMAKE_ARGS:-}"
  if ! cmake -S "$top" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE="${ZEP_BUILD_TYPE:-RelWithDebInfo}" "${extra[@]}"; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
    echo "build: the configure failed; $build keeps no cache, the next run configures afresh" >&2
    exit 1
  fi
fi
jobs=()
[ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ] || jobs=(--parallel "$(nproc)")
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" "${jobs[@]}" "${targets[@]}"
