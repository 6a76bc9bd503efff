#!/usr/bin/env bash
# The load round of several programs on one registry: two saving, one deleting
# into the recycle bin and bringing back, one opening and searching in a loop,
# with kill -9 among them, then every confirmed save and deletion checked.
# Usage: scripts/load-round.sh [SECONDS [SEED]]   (default 60 seconds, seed 2026)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZEP_BUILD_DIR:-$top/build}"
if [ ! -x "$build/tests/data/tst_data" ]; then
    "$top/scripts/build.sh"
fi
export QT_QPA_PLATFORM=offscreen
export ZEP_LOAD_SECONDS="${1:-60}"
export ZEP_LOAD_SEED="${2:-2026}"
uptime
exec "$build/tests/data/tst_data" --class LoadRoundTest
