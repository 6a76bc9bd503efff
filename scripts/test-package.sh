#!/usr/bin/env bash
# Builds the Debian packages of the program and of the site, checks them with
# lintian, installs them on this machine with apt-get, starts the program from
# its launcher to the login window (offscreen), runs the service's binary with
# its unit's settings on a loopback port and fetches the club list, upgrades to
# a rebuilt package and finds every user's and the site's data unchanged, and
# removes the packages again. Needs root (CI runs it as root); it refuses to run
# where the packages are installed already, so that it never removes a real
# installation.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZEP_BUILD_DIR:-$top/build}"
[ "$(id -u)" -eq 0 ] || { echo "test-package: needs root (it installs and removes packages)" >&2; exit 2; }
for p in zep zepsite; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    echo "test-package: $p is installed on this machine; not touching it" >&2
    exit 2
  fi
done
"$top/scripts/setup.sh"
"$top/scripts/build.sh" >/dev/null

work="$(mktemp -d /tmp/zep-package.XXXXXX)"
site_pid=""
prog_pid=""
installed=0
cleanup() {
  [ -n "$prog_pid" ] && kill "$prog_pid" 2>/dev/null || true
  [ -n "$site_pid" ] && kill "$site_pid" 2>/dev/null || true
  if [ "$installed" = 1 ]; then
    dpkg --purge zep zepsite >/dev/null 2>&1 || true
    # What a purge keeps on purpose (the office's data and its user) goes too:
    # this machine is only borrowed for the test.
    rm -rf /var/lib/zepsite
    getent passwd zepsite >/dev/null && deluser --quiet --system zepsite >/dev/null 2>&1 || true
    getent group zepsite >/dev/null && delgroup --quiet --system zepsite >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "test-package: FAIL: $*" >&2; exit 1; }
step() { echo "test-package: $*"; }

# 1. The packages, and lintian's word on them.
make_packages() {  # release number, output folder
  mkdir -p "$2"
  (cd "$build" && cpack -G DEB -D CPACK_DEBIAN_PACKAGE_RELEASE="$1" -B "$2" >/dev/null 2>&1)
  ls "$2"/zep_*_amd64.deb "$2"/zepsite_*_amd64.deb >/dev/null
}
make_packages 1 "$work/r1"
make_packages 2 "$work/r2"
deb1=$(ls "$work"/r1/zep_*.deb); site1=$(ls "$work"/r1/zepsite_*.deb)
deb2=$(ls "$work"/r2/zep_*.deb); site2=$(ls "$work"/r2/zepsite_*.deb)
for f in "$deb1" "$site1"; do
  case "$(basename "$f")" in
    zep_2.0-1_amd64.deb | zepsite_2.0-1_amd64.deb) ;;
    *) fail "unexpected package name $(basename "$f")" ;;
  esac
done
step "lintian:"
lintian_out="$(lintian "$deb1" "$site1" 2>&1 | grep -v '^running with root privileges' || true)"
echo "${lintian_out:-(nothing to report)}"
if grep -q '^E:' <<<"$lintian_out"; then fail "lintian reports errors"; fi
dpkg-deb -f "$deb1" Depends | grep -q 'libqt6widgets6' || fail "the program's dependencies were not found"
dpkg-deb -f "$site1" Depends | grep -q 'libqt6httpserver6' || fail "the site's dependencies were not found"

# 2. Installed as any Debian package.
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb1" "$site1" >/dev/null
command -v zep >/dev/null || fail "no zep on the PATH"
[ -f /usr/share/applications/zep.desktop ] || fail "no desktop entry"
for s in 16 22 24 32 48 64 128 256 512; do
  [ -f "/usr/share/icons/hicolor/${s}x${s}/apps/zep.png" ] || fail "no ${s}x${s} icon"
done
getent passwd zepsite >/dev/null || fail "no user for the site"
[ -f /var/lib/zepsite/office.mdb ] || fail "no office registry under /var/lib/zepsite"

# 3. The program from its launcher, for a user with no program folder yet.
home="$work/home"
mkdir -p "$home"
folder="$home/.local/share/zep/C/CO/TRN_PROG"
# The launcher makes the program folder on its first start; the test gives the
# user a club database in it and points the site at a closed local port.
start_program() {  # log file
  env -i HOME="$home" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen ZEP_STARTUP_TRACE=1 \
    zep >"$1" 2>&1 &
  prog_pid=$!
  for _ in $(seq 1 200); do
    grep -q 'zep-trace .* login opened' "$1" && break
    kill -0 "$prog_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q 'zep-trace .* login opened' "$1" || { cat "$1" >&2; fail "the program did not reach its login window"; }
  kill "$prog_pid"; wait "$prog_pid" 2>/dev/null || true; prog_pid=""
}
env -i HOME="$home" PATH=/usr/bin:/bin sh -c 'mkdir -p "$HOME/.local/share/zep/C/CO/TRN_PROG"'
"$build/tools/zepadmin" demo "$folder/PLT.MDB" "YÖNETİCİ" "1234" >/dev/null
printf '[site]\n049=http://127.0.0.1:9\n' > "$folder/ZEP.INI"
start_program "$work/program1.log"
[ -L "$folder/ZEP.EXE" ] && [ "$(readlink -f "$folder/ZEP.EXE")" = /usr/lib/zep/zep ] ||
  fail "the launcher did not link the program folder's ZEP.EXE to the installed program"
step "the program reached its login window from the launcher"

# 4. The service's binary with its unit's settings, as its user, on a loopback port.
unit=/lib/systemd/system/zepsite.service
user=$(sed -n 's/^User=//p' "$unit")
exec_line=$(sed -n 's/^ExecStart=//p' "$unit")
envfile=$(sed -n 's/^EnvironmentFile=-\{0,1\}//p' "$unit")
[ "$user" = zepsite ] && [ -n "$exec_line" ] && [ -f "$envfile" ] || fail "the unit lacks User, ExecStart or its settings"
start_site() {  # log file
  (
    set -a
    . "$envfile"
    set +a
    ZEPSITE_LISTEN=127.0.0.1:0
    # systemd's ${VAR} and $VAR, expanded as the unit has them.
    cmd=$(eval "echo $exec_line")
    # shellcheck disable=SC2086
    exec setpriv --reuid="$user" --regid="$user" --init-groups $cmd
  ) >"$1" 2>&1 &
  site_pid=$!
  address=""
  for _ in $(seq 1 100); do
    address="$(sed -n 's/^zepsite: \(http:\/\/[0-9.]*:[0-9]*\)$/\1/p' "$1" | head -n 1)"
    [ -n "$address" ] && break
    kill -0 "$site_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$address" ] || { cat "$1" >&2; fail "the site did not start with its unit's settings"; }
  python3 - "$address/db/klfile.asp" <<'EOF' || fail "the club list was not served"
import sys, urllib.request
with urllib.request.urlopen(sys.argv[1], timeout=10) as r:
    body = r.read()
    assert r.status == 200, r.status
    assert b"<html" in body.lower(), body[:200]
EOF
  kill "$site_pid"; wait "$site_pid" 2>/dev/null || true; site_pid=""
}
start_site "$work/site1.log"
step "the service's binary served the club list on $address"

# 5. Upgrade: every user's folder, the site's data and a changed setting stay.
echo "# the office's own line" >> /etc/zepsite/zepsite.conf
snapshot() {
  (cd "$home" && find . -print0 | sort -z | xargs -0 -r stat -c '%n %s %Y %a' ; find . -type f -print0 | sort -z | xargs -0 -r sha256sum)
  (cd /var/lib/zepsite && find . -type f -print0 | sort -z | xargs -0 -r sha256sum)
  sha256sum /etc/zepsite/zepsite.conf
}
before="$(snapshot)"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o Dpkg::Options::=--force-confold "$deb2" "$site2" >/dev/null
[ "$(dpkg-query -W -f='${Version}' zep)" = 2.0-2 ] || fail "the upgrade did not install release 2"
[ "$(snapshot)" = "$before" ] || { diff <(echo "$before") <(snapshot) >&2 || true; fail "the upgrade changed data"; }
start_program "$work/program2.log"
start_site "$work/site2.log"
step "after the upgrade the data are unchanged and both still start"

# 6. Removal keeps the data too.
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq zep zepsite >/dev/null
command -v zep >/dev/null && fail "zep is still on the PATH after the removal"
[ -f "$folder/PLT.MDB" ] && [ -f /var/lib/zepsite/office.mdb ] || fail "the removal took data with it"
dpkg --purge zep zepsite >/dev/null
[ -f /var/lib/zepsite/office.mdb ] || fail "the purge took the office registry with it"
installed=1
step "removed; the users' folders and the site's data are kept"
step "passed"
