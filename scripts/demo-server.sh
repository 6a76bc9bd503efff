#!/usr/bin/env bash
# The demo office on a PostgreSQL server of its own (run-demo.sh --server):
# a fresh cluster in a temporary folder, reached through a socket in that
# folder only (no port of the machine is taken), run as the user of the demo
# (nobody when run as root: the server refuses root); the demo office's
# registry copied into its database zepdemo by zepadmin; two desks (program
# folders demo/C and demo/C2) whose ZEP.INI names that registry, started side
# by side. The server and its folder go when both desks are closed.
# Demo login at either desk: user YÖNETİCİ, password 1234.
#   ZEP_BUILD_DIR  the build folder (default ./build), already built
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZEP_BUILD_DIR:-$top/build}"
pg="$top/tests/support/pgserver.sh"

# The cluster's folder: below one every user may enter, since the server's
# user must reach its own.
dir="$(mktemp -d /tmp/zep-demo-pg-XXXXXX)"
chmod 755 "$dir"
cluster="$dir/pg"
stop_server() { sh "$pg" stop "$cluster" >/dev/null 2>&1 || true; rm -rf "$dir"; }
trap stop_server EXIT
trap 'exit 130' INT TERM
sh "$pg" start "$cluster" durable >/dev/null
url="postgresql:///zepdemo?host=$cluster&port=5432&user=zep"
psql="psql"
if ! command -v psql >/dev/null 2>&1; then
  for p in /usr/lib/postgresql/*/bin/psql; do psql="$p"; done
fi
"$psql" -X -q -h "$cluster" -p 5432 -U zep -d postgres -c "CREATE DATABASE zepdemo" >/dev/null

# shellcheck source=scripts/ini.sh
. "$top/scripts/ini.sh"

# The demo office, made as a file and copied into the server: zepadmin says
# what it copied and that both sides agree.
office="$dir/office.mdb"
"$build/tools/zepadmin" demo "$office" "YÖNETİCİ" "1234" >/dev/null
"$build/tools/zepadmin" copy-in "$office" "$url"

pids=()
for desk in C C2; do
  root="$top/demo/$desk"
  cmake --install "$build" --prefix "$root" --component demo >/dev/null
  ini="$root/CO/TRN_PROG/ZEP.INI"
  ini_set "$ini" registry url "$url"
  # The demo's desks talk to no site: its pages are a closed local port.
  ini_set "$ini" site 049 "http://127.0.0.1:9"
  env ZEP_ROOT="$root" "$root/CO/TRN_PROG/ZEP.EXE" "$@" &
  pids+=($!)
  echo "Masa $desk: $root (kayıt: $url)"
done
wait "${pids[@]}" || true
