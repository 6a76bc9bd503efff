#!/usr/bin/env bash
# Installs what is missing, builds the program, the admin command and the
# site (no tests or benchmarks), installs the program into a demo program
# folder (./demo/C is drive C), creates the demo club database there unless one
# exists, starts the federation site for the demo club on a free local port
# (scripts/demo-site.sh: a small office registry and the installed program as
# its signed release) and starts the program, talking to that site. The site
# stops with the program. Demo login: user YÖNETİCİ, password 1234.
#   --offline  no site: the program's site stays a closed local port
#   --server   the demo office on a PostgreSQL server of its own instead, with
#              two desks on it (scripts/demo-server.sh)
#   ZEP_SITE_PORT  the site's port (default 0: a free one)
#   ZEP_DEMO_RELEASE  the program file the site publishes as its release
#                  (default: the installed program, so nothing is updated; give
#                  another build to see the update), with
#                  ZEP_SITE_RELEASE_VERSION as its version (default: the build's)
# Other arguments go to the program.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
offline=0
server=0
args=()
for a in "$@"; do
  case "$a" in
    --offline) offline=1 ;;
    --server) server=1 ;;
    *) args+=("$a") ;;
  esac
done
# Only what the demo runs: the program, the admin command and the site.
"$top/scripts/build.sh" zep zepadmin zepsite
build="${ZEP_BUILD_DIR:-$top/build}"
if [ "$server" = 1 ]; then
  exec env ZEP_BUILD_DIR="$build" "$top/scripts/demo-server.sh" "${args[@]}"
fi
root="${ZEP_DEMO_ROOT:-$top/demo/C}"
cmake --install "$build" --prefix "$root" --component demo >/dev/null
db="$root/CO/TRN_PROG/PLT.MDB"
ini="$root/CO/TRN_PROG/ZEP.INI"
siteroot="${ZEP_SITE_DEMO_ROOT:-$top/demo/site}"

# shellcheck source=scripts/ini.sh
. "$top/scripts/ini.sh"

if [ ! -f "$db" ]; then
  "$build/tools/zepadmin" demo "$db" "YÖNETİCİ" "1234"
  echo "Demo veritabanı oluşturuldu: $db"
else
  echo "Var olan demo veritabanı kullanılıyor: $db"
fi

if [ "$offline" = 1 ]; then
  # Without the site the federation's pages are a closed local port.
  ini_set "$ini" site 049 "http://127.0.0.1:9"
  exec env ZEP_ROOT="$root" "$root/CO/TRN_PROG/ZEP.EXE" "${args[@]}"
fi

mkdir -p "$siteroot"
log="$siteroot/site.log"
out="$siteroot/site.out"
: > "$out"
ZEP_SITE_NO_BUILD=1 ZEP_BUILD_DIR="$build" ZEP_SITE_DEMO_ROOT="$siteroot" ZEP_SITE_PORT="${ZEP_SITE_PORT:-0}" \
  ZEP_SITE_RELEASE="${ZEP_DEMO_RELEASE:-$root/CO/TRN_PROG/ZEP.EXE}" "$top/scripts/demo-site.sh" > "$out" 2> "$log" &
site_pid=$!
stop_site() { kill "$site_pid" 2>/dev/null || true; wait "$site_pid" 2>/dev/null || true; }
trap stop_site EXIT
trap 'exit 130' INT TERM
address=""
for _ in $(seq 1 300); do
  address="$(sed -n 's/^zepsite: \(http[s]*:\/\/[0-9.]*:[0-9]*\)$/\1/p' "$out" | head -n 1)"
  [ -n "$address" ] && break
  kill -0 "$site_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$address" ]; then
  echo "Federasyon sitesi başlatılamadı (ayrıntı: $log); çevrimdışı için: $0 --offline" >&2
  cat "$log" >&2
  exit 1
fi
ini_set "$ini" site 049 "$address"
# The demo club's secret at the demo site, as the office gave it.
ini_set "$ini" site secret "$(cat "$siteroot/club.secret")"
# The update installs only a release signed with the key this setting holds.
ini_set "$ini" update publicKey "$(cat "$siteroot/release.pub")"
echo "Federasyon sitesi: $address (kayıt: $log)"
env ZEP_ROOT="$root" "$root/CO/TRN_PROG/ZEP.EXE" "${args[@]}"
