#!/usr/bin/env bash
# Builds the fuzz targets with clang in a build folder of their own, writes
# their seeds and runs each for a bounded time (seconds per target, default
# 12; about a minute for all five).
#   ZEP_FUZZ_BUILD_DIR  the build folder (default build-fuzz)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-12}"
build="${ZEP_FUZZ_BUILD_DIR:-$top/build-fuzz}"
"$top/scripts/setup.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEP_FUZZ=ON >/dev/null
fi
cmake --build "$build" -j"${ZEP_JOBS:-8}" --target fuzz_site_head fuzz_site_guard fuzz_site_multipart fuzz_site_upload \
  fuzz_club_pages fuzz_make_seeds >/dev/null
work="$build/fuzz-run"
rm -rf "$work/seeds"
mkdir -p "$work/seeds" "$work/corpus"
QT_QPA_PLATFORM=offscreen "$build/fuzz/fuzz_make_seeds" "$work/seeds"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
# The longest input worth trying: the guard refuses a head past 16 KB before anyone reads it.
declare -A maxlen=([fuzz_site_head]=16384 [fuzz_site_guard]=20000 [fuzz_site_multipart]=262144 [fuzz_site_upload]=262144 [fuzz_club_pages]=65536)
for t in fuzz_site_head fuzz_site_guard fuzz_site_multipart fuzz_site_upload fuzz_club_pages; do
  mkdir -p "$work/corpus/$t"
  echo "fuzz: $t ($seconds s)"
  (cd "$work" && "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="${maxlen[$t]}" \
    -print_final_stats=0 "$work/corpus/$t" "$work/seeds/$t" 2> "$work/$t.log") || {
    tail -n 60 "$work/$t.log" >&2
    echo "fuzz: $t found a fault (log: $work/$t.log)" >&2
    exit 1
  }
  grep -E "^#[0-9]+.*DONE" "$work/$t.log" | tail -n 1 || true
done
