#!/usr/bin/env bash
# Builds the Debian packages of the program and of the site and checks them as
# an office's administrator would meet them, on this machine:
#  1. two builds on one tree give the same packages; each package's change log
#     names its version; lintian reports nothing but informational tags; the
#     desktop entry validates; the maintainer scripts pass shellcheck; the
#     site's unit scores 2.0 or below in systemd-analyze security; the
#     binaries carry Debian's hardening (read-only relocations bound at
#     start-up, position independence, the stack protector, fortification);
#  2. the program alone, without recommends: no library missing, and under
#     Xvfb its first start makes a club database with a first user and the
#     password typed, with which the login reaches the main window;
#  3. the site alone, without recommends, configures and its unit is enabled;
#  4. the program from its launcher reaches its login window with a registry
#     zepadmin made;
#  5. under a systemd of its own (booted in namespaces of its own): the
#     service runs as its user with the unit's settings and serves the club
#     list, the site's tests pass under the unit's sandbox, and the backup
#     service writes an archive the restore takes;
#  6. upgrade to a rebuilt package: every user's and the site's data, the
#     office's edit of the settings and its modes of the data folders stay;
#  7. remove and install again under a running systemd: the unit is unmasked,
#     enabled and started again;
#  8. removal and purge keep the data, and the purge says so.
# Needs root (CI runs it as root); it refuses to run where the packages are
# installed already, so that it never removes a real installation.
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
"$top/scripts/build.sh" >/dev/null

work="$(mktemp -d /tmp/zep-package.XXXXXX)"
chmod 0755 "$work"
site_pid=""
prog_pid=""
xvfb_pid=""
sd_pid=""
sd_wrapper=""
installed=0
stop() {  # pid
  if [ -n "$1" ]; then
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
}
stop_systemd() {
  # Its namespace ends with it; SIGTERM would only make it start again.
  if [ -n "$sd_pid" ]; then kill -9 "$sd_pid" 2>/dev/null || true; fi
  if [ -n "$sd_wrapper" ]; then wait "$sd_wrapper" 2>/dev/null || true; fi
  sd_pid=""
  sd_wrapper=""
}
cleanup() {
  stop "$prog_pid"
  stop "$site_pid"
  stop "$xvfb_pid"
  stop_systemd
  # The private folders of the units the test's systemd ran.
  find /tmp /var/tmp -maxdepth 1 -name 'systemd-private-*' -newer "$work" \( -name '*zepsite*' -o -name '*-run-u*' \) \
    -exec rm -rf {} + 2>/dev/null || true
  if [ "$installed" = 1 ]; then
    dpkg --purge zep zepsite >/dev/null 2>&1 || true
    # What a purge keeps on purpose (the office's data and its user) goes too:
    # this machine is only borrowed for the test.
    rm -rf /var/lib/zepsite /var/backups/zepsite
    if getent passwd zepsite >/dev/null; then deluser --quiet --system zepsite >/dev/null 2>&1 || true; fi
    if getent group zepsite >/dev/null; then delgroup --quiet --system zepsite >/dev/null 2>&1 || true; fi
  fi
  rm -rf "$work" /var/lib/zep-package-test
}
trap cleanup EXIT
fail() { echo "test-package: FAIL: $*" >&2; exit 1; }
step() { echo "test-package: $*"; }
apt_install() { DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null; }

# The release the change log's newest entry names, and one after it.
version=$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$top/packaging/changelog")
release=${version##*-}
upstream=${version%-*}
next_version=$upstream-$((release + 1))

# 1. The packages and their checks.
make_packages() {  # output folder [release]
  local define=()
  [ -n "${2:-}" ] && define=(-D CPACK_DEBIAN_PACKAGE_RELEASE="$2")
  mkdir -p "$1"
  (cd "$build" && cpack -G DEB "${define[@]}" -B "$1" >"$1.log" 2>&1) || { cat "$1.log" >&2; fail "cpack failed"; }
}
make_packages "$work/r1"
make_packages "$work/again"
make_packages "$work/r2" $((release + 1))
deb1="$work/r1/zep_${version}_amd64.deb"
site1="$work/r1/zepsite_${version}_amd64.deb"
deb2="$work/r2/zep_${next_version}_amd64.deb"
site2="$work/r2/zepsite_${next_version}_amd64.deb"
for f in "$deb1" "$site1" "$deb2" "$site2"; do
  [ -f "$f" ] || fail "no package $(basename "$f") (made: $(ls "$work"/r1 "$work"/r2))"
done
for f in zep zepsite; do
  cmp -s "$work/r1/${f}_${version}_amd64.deb" "$work/again/${f}_${version}_amd64.deb" ||
    fail "two builds of $f on one tree differ"
done
step "two builds on one tree gave the same packages"
changelog_of() {  # package, package name
  dpkg-deb --fsys-tarfile "$1" | tar -xO "./usr/share/doc/$2/changelog.Debian.gz" | gzip -dc
}
for pair in "$deb1 zep $version" "$site1 zepsite $version" "$deb2 zep $next_version" "$site2 zepsite $next_version"; do
  read -r f name v <<<"$pair"
  head -n 1 <(changelog_of "$f" "$name") | grep -q "^$name ($v) " ||
    fail "the change log of $(basename "$f") does not begin with $v"
done
# The rebuilt release's log builds on the one before.
[ "$(changelog_of "$deb2" zep | grep -c '^zep (')" -gt "$(changelog_of "$deb1" zep | grep -c '^zep (')" ] ||
  fail "the change log of the rebuilt release does not keep the earlier entries"
step "each package's change log names its version"

step "lintian:"
lintian_out="$(lintian --pedantic -I "$deb1" "$site1" 2>&1 | grep -v '^running with root privileges' || true)"
echo "${lintian_out:-(nothing to report)}"
if grep -qE '^(E|W):' <<<"$lintian_out"; then fail "lintian reports errors or warnings"; fi
dpkg-deb -f "$deb1" Depends | grep -q 'libqt6widgets6' || fail "the program's dependencies were not found"
dpkg-deb -f "$deb1" Depends | grep -q 'libqt6sql6-sqlite' || fail "the program does not depend on its database driver"
dpkg-deb -f "$site1" Depends | grep -q 'libqt6network6' || fail "the site's dependencies were not found"
dpkg-deb -f "$site1" Depends | grep -q 'libqt6sql6-sqlite' || fail "the site does not depend on its database driver"

dpkg-deb -x "$deb1" "$work/tree"
dpkg-deb -x "$site1" "$work/tree"
dpkg-deb -e "$site1" "$work/control"
desktop-file-validate "$work/tree/usr/share/applications/zep.desktop" || fail "the desktop entry does not validate"
# The proxy recipe the site's README.Debian names, once.
[ "$(find "$work/tree/usr/share/doc/zepsite/examples" -type f | sed 's|.*/||')" = nginx-zepsite.conf ] ||
  fail "the site's examples are not the one nginx recipe README.Debian names"
grep -q 'examples/nginx-zepsite.conf' "$work/tree/usr/share/doc/zepsite/README.Debian" ||
  fail "README.Debian does not name the nginx recipe"
for s in postinst prerm postrm; do
  shellcheck -s sh "$work/control/$s" || fail "shellcheck finds fault with the site's $s"
done
for unit in zepsite.service zepsite-backup.service; do
  score=$(systemd-analyze security --offline=true "$work/tree/lib/systemd/system/$unit" 2>/dev/null |
    sed -n 's/^.*Overall exposure level for [^:]*: \([0-9.]*\).*$/\1/p')
  [ -n "$score" ] || fail "systemd-analyze gave no score for $unit"
  awk -v s="$score" 'BEGIN { exit !(s <= 2.0) }' || fail "$unit is exposed: $score (more than 2.0)"
  step "systemd-analyze security $unit: $score"
done
for bin in usr/lib/zep/zep usr/bin/zepsite usr/bin/zepadmin; do
  # Read whole first: grep -q ending a pipe early would fail it under pipefail.
  f="$work/tree/$bin"
  grep -q 'Type: *DYN' <<<"$(readelf -h "$f")" || fail "$bin is not position independent"
  grep -q 'GNU_RELRO' <<<"$(readelf -lW "$f")" || fail "$bin has no read-only relocations"
  grep -qE '\(BIND_NOW\)|\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$(readelf -dW "$f")" ||
    fail "$bin is not bound at start-up"
  grep -q '__stack_chk_fail' <<<"$(readelf --dyn-syms -W "$f")" || fail "$bin has no stack protector"
done
# Fortification shows where a call's buffer size is known (the program has such calls).
grep -qE '__[a-z_]+_chk(@| |$)' <<<"$(readelf --dyn-syms -W "$work/tree/usr/lib/zep/zep")" ||
  fail "the program uses no fortified functions"
grep -q -- '-D_FORTIFY_SOURCE=2' "$build/compile_commands.json" || fail "the build does not fortify"
step "the binaries carry Debian's hardening flags"

# 2. The program alone, without recommends, at its first start.
installed=1
apt_install --no-install-recommends "$deb1"
command -v zep >/dev/null || fail "no zep on the PATH"
[ -f /usr/share/applications/zep.desktop ] || fail "no desktop entry"
for s in 16 22 24 32 48 64 128 256 512; do
  [ -f "/usr/share/icons/hicolor/${s}x${s}/apps/zep.png" ] || fail "no ${s}x${s} icon"
done
plugins=/usr/lib/x86_64-linux-gnu/qt6/plugins
for f in /usr/lib/zep/zep "$plugins"/platforms/libqxcb.so "$plugins"/platforms/libqoffscreen.so \
  "$plugins"/sqldrivers/libqsqlite.so "$plugins"/tls/*.so; do
  [ -f "$f" ] || fail "$f is missing"
  if ldd "$f" | grep -q 'not found'; then ldd "$f" >&2; fail "a library of $f is missing"; fi
done

# Xvfb on a free display; the first start typed with xdotool as a person types it.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
display=":$(head -n 1 "$work/display")"
first="$work/first"
mkdir -p "$first"
chmod 0755 "$first"
log="$work/first.log"
env -i HOME="$first" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 DISPLAY="$display" QT_QPA_PLATFORM=xcb \
  QT_DEBUG_PLUGINS=1 ZEP_STARTUP_TRACE=1 zep >"$log" 2>&1 &
prog_pid=$!
wait_mark() {  # trace mark, log
  for _ in $(seq 1 300); do
    grep -q "zep-trace .* $1" "$2" && return 0
    kill -0 "$prog_pid" 2>/dev/null || break
    sleep 0.1
  done
  tail -n 40 "$2" >&2
  return 1
}
keys() { for k in "$@"; do DISPLAY="$display" xdotool key --delay 40 "$k"; done; }
typed() { DISPLAY="$display" xdotool type --delay 40 "$1"; }
focus_window() {  # title
  local w=""
  for _ in $(seq 1 100); do
    w=$(DISPLAY="$display" xdotool search --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$w" ] && break
    sleep 0.1
  done
  [ -n "$w" ] || fail "no window \"$1\""
  DISPLAY="$display" xdotool windowfocus --sync "$w"
}
wait_mark "first start opened" "$log" || fail "the program alone did not offer its first start"
grep -q 'Cannot load library' "$log" && { grep 'Cannot load library' "$log" >&2; fail "Qt could not load a plugin"; }
[ -z "$(find "$first/.local/share/zep/C/CO/TRN_PROG" -maxdepth 1 -iname PLT.MDB 2>/dev/null)" ] ||
  fail "a club database was there before the first start made one"
focus_window "Kulüp Veritabanı Kurulumu"
# Club name, then Enter through the contacts to the region, chosen from the
# list; Enter through the address to the first user.
typed "deneme zorvan spor kulubu"
keys Return Return Return Return Return Return Return
typed "ANK"
keys Return Return Return Return Return
typed "yonetici"
keys Return
typed "gizli123"
keys Return
typed "gizli123"
keys Return
# The box that says the database was made.
sleep 1
keys Return
wait_mark "login opened" "$log" || fail "the first start did not lead to the login window"
focus_window "Programa Giriş"
typed "gizli123"
keys Return
wait_mark "logged in" "$log" || fail "the chosen password did not open the program"
stop "$prog_pid"; prog_pid=""
db=$(find "$first/.local/share/zep/C/CO/TRN_PROG" -maxdepth 1 -iname PLT.MDB)
[ -n "$db" ] || fail "the first start made no club database"
python3 - "$db" <<'EOF' || fail "the first start's club database is not what was typed"
import sqlite3, sys
c = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
assert c.execute("PRAGMA integrity_check").fetchone()[0] == "ok"
users = c.execute("SELECT Key_No, Ad, Sifre FROM C_SIFRE").fetchall()
assert len(users) == 1, users
assert users[0][0] == 1 and users[0][1] == "YONETİCİ", users
assert users[0][2].startswith("$argon2id$"), "the password is not stored as a hash"
club = c.execute("SELECT Durum, E1 FROM C_UYELIKSURESI WHERE Durum_Key > 1").fetchall()
assert club == [("DENEME ZORVAN SPOR KULUBU", "ANKARA")], club
EOF
step "the program alone offered its first start, made a club database and logged in with the chosen password"

# 3. The site alone, without recommends.
apt_install --no-install-recommends "$site1"
dpkg-query -W -f='${Status}' zepsite | grep -q "install ok installed" || fail "zepsite did not configure"
getent passwd zepsite >/dev/null || fail "no user for the site"
[ -f /var/lib/zepsite/office.mdb ] || fail "no office registry under /var/lib/zepsite"
enabled() {
  [ -L /etc/systemd/system/multi-user.target.wants/zepsite.service ] &&
    [ -f /var/lib/systemd/deb-systemd-helper-enabled/zepsite.service.dsh-also ] &&
    [ ! -e /etc/systemd/system/zepsite.service ] && [ ! -L /etc/systemd/system/zepsite.service ]
}
enabled || fail "the site's unit is not enabled"
step "the site alone configured, its unit enabled"

# 4. The program from its launcher, for a user with a registry zepadmin made.
home="$work/home"
mkdir -p "$home"
chmod 0755 "$home"
folder="$home/.local/share/zep/C/CO/TRN_PROG"
start_program() {  # log file
  env -i HOME="$home" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen ZEP_STARTUP_TRACE=1 \
    zep >"$1" 2>&1 &
  prog_pid=$!
  wait_mark "login opened" "$1" || fail "the program did not reach its login window"
  stop "$prog_pid"; prog_pid=""
}
# shellcheck disable=SC2016
env -i HOME="$home" PATH=/usr/bin:/bin sh -c 'mkdir -p "$HOME/.local/share/zep/C/CO/TRN_PROG"'
zepadmin demo "$folder/PLT.MDB" "YÖNETİCİ" "1234" >/dev/null
printf '[site]\n049=http://127.0.0.1:9\n' >"$folder/ZEP.INI"
start_program "$work/program1.log"
if [ ! -L "$folder/ZEP.EXE" ] || [ "$(readlink -f "$folder/ZEP.EXE")" != /usr/lib/zep/zep ]; then
  fail "the launcher did not link the program folder's ZEP.EXE to the installed program"
fi
step "the program reached its login window from the launcher"

# 5. Under a systemd of its own: the unit as installed, its sandbox, its backup.
start_systemd() {
  # Its namespaces are its own (processes, mounts, host name, IPC, control
  # groups), and so are the folders it would clean or fill at a boot: /run,
  # /tmp, /var/tmp and the journal are fresh tmpfs mounts in its mount
  # namespace, so nothing of this machine's is touched. It boots into an empty
  # target of its own and starts nothing else; the test starts the units
  # itself, on ports of its choice.
  # shellcheck disable=SC2016
  local init='
    set -e
    for d in /run /tmp /var/tmp /var/log/journal; do
      if [ -d "$d" ]; then mount -t tmpfs -o mode=0755 tmpfs "$d"; fi
    done
    chmod 1777 /tmp /var/tmp
    # A container image may carry a policy-rc.d that forbids every start and
    # stop (exit 101); here the machine is to behave as an installed Debian.
    if [ -e /usr/sbin/policy-rc.d ]; then mount --bind /dev/null /usr/sbin/policy-rc.d; fi
    mkdir -p /run/systemd/system
    printf "[Unit]\nDescription=zep package test\nDefaultDependencies=no\n" >/run/systemd/system/zep-package-test.target
    exec env container=zep-package-test /lib/systemd/systemd --unit=zep-package-test.target --log-level=warning \
      systemd.mask=systemd-tmpfiles-setup.service systemd.mask=systemd-tmpfiles-clean.timer \
      systemd.mask=systemd-tmpfiles-setup-dev.service'
  # In a chroot the root is no mount point: it cannot be made private, and
  # systemd cannot sandbox a service below it. There the namespace binds the
  # root to /mnt, makes that private and goes into it (on this kind of machine
  # the chroot's own mounts do not propagate, so neither does the bind).
  # shellcheck disable=SC2016
  local enter='
    set -e
    if ! mountpoint -q /; then
      mount --rbind / /mnt
      mount --make-rprivate /mnt
      exec chroot /mnt sh -c "$1"
    fi
    exec sh -c "$1"'
  local propagation=()
  mountpoint -q / || propagation=(--propagation unchanged)
  unshare --fork --pid --mount --uts --ipc --cgroup --mount-proc "${propagation[@]}" sh -c "$enter" sh "$init" \
    >"$work/systemd.log" 2>&1 &
  sd_wrapper=$!
  for _ in $(seq 1 100); do
    sd_pid=$(awk '{ print $1 }' "/proc/$sd_wrapper/task/$sd_wrapper/children" 2>/dev/null || true)
    exe=""
    [ -n "$sd_pid" ] && exe=$(readlink "/proc/$sd_pid/exe" 2>/dev/null || true)
    case "$exe" in
      */systemd/systemd)
        case "$(in_systemd systemctl is-system-running 2>/dev/null || true)" in
          running | degraded)
            # The journal, which the services write to (started on demand elsewhere).
            in_systemd systemctl start systemd-journald.socket
            return 0
            ;;
        esac
        ;;
    esac
    sleep 0.2
  done
  cat "$work/systemd.log" >&2
  fail "systemd did not start in its namespaces"
}
in_systemd() { nsenter -t "$sd_pid" -m -p -u -i -r -w "$@"; }
# The installed unit with one change, a runtime drop-in: its settings file is a copy listening on a free port.
port_zero_dropin() {
  in_systemd sh -c 'mkdir -p /run/systemd/system/zepsite.service.d &&
    sed "s/^ZEPSITE_LISTEN=.*/ZEPSITE_LISTEN=127.0.0.1:0/" /etc/zepsite/zepsite.conf >/run/zepsite-test.conf &&
    printf "[Service]\nEnvironmentFile=\nEnvironmentFile=/run/zepsite-test.conf\n" \
      >/run/systemd/system/zepsite.service.d/test.conf && systemctl daemon-reload'
}
# The address the service named in the journal at its start number N (1: the first since this systemd booted).
site_address() {  # N
  local all=""
  for _ in $(seq 1 100); do
    all=$(in_systemd journalctl -u zepsite -o cat --no-pager 2>/dev/null |
      sed -n 's/^zepsite: \(http:\/\/[0-9.]*:[0-9]*\)$/\1/p')
    if [ "$(grep -c . <<<"$all")" -ge "$1" ]; then
      sed -n "${1}p" <<<"$all"
      return 0
    fi
    sleep 0.1
  done
  in_systemd journalctl -u zepsite --no-pager >&2
  return 1
}
start_systemd
port_zero_dropin
in_systemd systemctl start zepsite.service || { in_systemd journalctl -u zepsite --no-pager >&2; fail "the service did not start"; }
address=$(site_address 1) || fail "the service named no address"
fetch_club_list() {  # base address
  python3 - "$1/db/klfile.asp" <<'EOF'
import sys, urllib.request
with urllib.request.urlopen(sys.argv[1], timeout=10) as r:
    body = r.read()
    assert r.status == 200, r.status
    assert b"<html" in body.lower(), body[:200]
EOF
}
fetch_club_list "$address" || fail "the service did not serve the club list"
# shellcheck disable=SC2016
owner=$(in_systemd sh -c 'stat -c %U "/proc/$(systemctl show -p MainPID --value zepsite.service)"')
[ "$owner" = zepsite ] || fail "the service runs as $owner, not as zepsite"
in_systemd systemctl stop zepsite.service
step "the service ran as zepsite with its unit's settings and served the club list on $address"

# The site's tests under the unit's sandbox, as its user, from a copy it may read.
tests="/var/lib/zepsite/package-test"
mkdir -p "$tests/tests/site" "$tests/packaging"
cp "$build/tests/site/tst_site" "$build/src/site/zepsite" "$build/tools/zepadmin" "$tests/"
cp -r "$top/tests/site/tls" "$tests/tests/site/"
# The proxy test starts nginx with the packaged recipe.
cp -r "$top/packaging/nginx" "$tests/packaging/"
chown -R zepsite:zepsite "$tests"
props=()
while IFS= read -r line; do
  case "$line" in
    '' | '#'* | '['* | Type=* | ExecStart=* | Restart=* | RestartSec=* | EnvironmentFile=*) ;;
    *) props+=(-p "$line") ;;
  esac
done < <(sed -n '/^\[Service\]/,/^\[/p' /lib/systemd/system/zepsite.service)
# A one-shot unit: systemd-run waits for it to end and fails with it.
tests_ok=1
in_systemd systemd-run --quiet --unit=zep-package-site-tests -p Type=oneshot "${props[@]}" \
  -p WorkingDirectory="$tests" -p StandardOutput=file:/run/zep-site-tests.log -p StandardError=file:/run/zep-site-tests.log \
  -E QT_QPA_PLATFORM=offscreen -E LC_ALL=C.UTF-8 -E ZEP_TEST_SOURCE="$tests" \
  -E ZEPSITE_BINARY="$tests/zepsite" -E ZEPADMIN_BINARY="$tests/zepadmin" \
  "$tests/tst_site" || tests_ok=0
in_systemd cat /run/zep-site-tests.log >"$work/site-tests.log" 2>&1 || true
if [ "$tests_ok" != 1 ]; then
  tail -n 30 "$work/site-tests.log" >&2
  grep -E -A 4 '^FAIL!' "$work/site-tests.log" >&2 || true
  fail "the site's tests failed under the unit's sandbox"
fi
grep -q ' 0 failed' "$work/site-tests.log" || fail "the site's tests did not run under the unit's sandbox"
rm -rf "$tests"
step "the site's tests passed under the unit's sandbox ($(grep -c '^Totals' "$work/site-tests.log") test classes;\
 $(grep -c '^SKIP' "$work/site-tests.log" || true) skipped there, each saying why:)"
grep -E -A 1 '^SKIP' "$work/site-tests.log" | grep -v '^--' || true

in_systemd systemctl start zepsite-backup.service ||
  { in_systemd journalctl -u zepsite-backup --no-pager >&2; fail "the backup service failed"; }
archive=$(find /var/backups/zepsite -maxdepth 1 -name 'office-*[0-9].zip' | head -n 1)
[ -n "$archive" ] || fail "the backup service wrote no archive"
[ "$(stat -c %U "$archive")" = zepsite ] || fail "the backup is not the site user's"
python3 - "$archive" <<'EOF' || fail "the backup archive does not hold the registry"
import sys, zipfile
assert zipfile.ZipFile(sys.argv[1]).namelist() == ["Backup.mdb"]
EOF
# The timer the office may switch on loads and waits for its hour.
in_systemd systemctl start zepsite-backup.timer
[ "$(in_systemd systemctl is-active zepsite-backup.timer)" = active ] || fail "the backup timer does not start"
in_systemd systemctl stop zepsite-backup.timer
stop_systemd
step "the backup service wrote $(basename "$archive"); its timer starts"

# 6. Upgrade: every user's folder, the site's data, a changed setting and the
# office's modes stay.
echo "# the office's own line" >>/etc/zepsite/zepsite.conf
chmod 0770 /var/lib/zepsite/data
snapshot() {
  (cd "$home" && find . -print0 | sort -z | xargs -0 -r stat -c '%n %s %Y %a' && find . -type f -print0 | sort -z | xargs -0 -r sha256sum)
  (cd /var/lib/zepsite && find . -print0 | sort -z | xargs -0 -r stat -c '%n %a %U' && find . -type f -print0 | sort -z | xargs -0 -r sha256sum)
  sha256sum /etc/zepsite/zepsite.conf
}
before="$(snapshot)"
apt_install -o Dpkg::Options::=--force-confold "$deb2" "$site2"
[ "$(dpkg-query -W -f='${Version}' zep)" = "$next_version" ] || fail "the upgrade did not install $next_version"
[ "$(snapshot)" = "$before" ] || { diff <(echo "$before") <(snapshot) >&2 || true; fail "the upgrade changed data"; }
[ "$(stat -c %a /var/lib/zepsite/data)" = 770 ] || fail "the upgrade reset the data folder's modes"
enabled || fail "the upgrade left the unit not enabled"
start_program "$work/program2.log"
step "after the upgrade the data, the settings and the modes are unchanged and the program still starts"

# 7. Removed and installed again on a machine whose systemd runs (the
# maintainer scripts then stop and start the service): the unit is unmasked,
# enabled and running again, and serves.
start_systemd
port_zero_dropin
in_systemd systemctl start zepsite.service || fail "the service did not start before its removal"
site_address 1 >/dev/null || fail "the service named no address"
in_systemd env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq zepsite >/dev/null
[ "$(readlink /etc/systemd/system/zepsite.service)" = /dev/null ] || fail "the removal did not mask the unit"
[ "$(in_systemd systemctl is-active zepsite.service || true)" != active ] || fail "the removal left the service running"
# The test's systemd has a /tmp of its own: the package goes where both see it.
shared="/var/lib/zep-package-test"
mkdir -p "$shared"
cp "$site2" "$shared/"
in_systemd env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "$shared/$(basename "$site2")" >/dev/null
rm -rf "$shared"
enabled || fail "installed again, the unit stays masked or not enabled"
[ "$(in_systemd systemctl is-active zepsite.service || true)" = active ] ||
  { in_systemd journalctl -u zepsite --no-pager >&2; fail "installed again, the service was not started"; }
again_address=$(site_address 2) || fail "the service started again named no address"
fetch_club_list "$again_address" || fail "the service started again does not serve the club list"
stop_systemd
step "removed and installed again, the unit is enabled and the service runs and serves again"

# 8. Removal and purge keep the data, and the purge says so.
apt-get remove -y -qq zep zepsite >/dev/null
command -v zep >/dev/null && fail "zep is still on the PATH after the removal"
if [ ! -f "$folder/PLT.MDB" ] || [ ! -f /var/lib/zepsite/office.mdb ]; then fail "the removal took data with it"; fi
purge_out=$(dpkg --purge zep zepsite 2>&1 >/dev/null)
[ -f /var/lib/zepsite/office.mdb ] || fail "the purge took the office registry with it"
grep -q '/var/lib/zepsite is kept' <<<"$purge_out" || fail "the purge did not say that it keeps /var/lib/zepsite"
[ ! -e /etc/systemd/system/multi-user.target.wants/zepsite.service ] || fail "the purge left the unit's link"
step "removed and purged; the users' folders and the site's data are kept"
step "passed"
