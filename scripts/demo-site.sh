#!/usr/bin/env bash
# Starts the federation site for a demo office registry on a local port:
# ./demo/site/office.mdb (made with zepadmin demo-office: the demo club's persons
# as the office has registered them, some promoted since, some the club does not
# have yet, and two more clubs) and the data folder ./demo/site/data with a
# release signed by a demo release key. Stop it with Ctrl-C.
#   ZEP_SITE_PORT     the port (default 8049; 0 takes a free one); the program
#                     reaches the site at http://127.0.0.1:$ZEP_SITE_PORT when its
#                     ZEP.INI says site/049=that
#   ZEP_SITE_RELEASE  the program file published as the release (default: the
#                     built program)
#   ZEP_SITE_RELEASE_VERSION  the version its signed manifest gives (default:
#                     the build's); installations refuse a release older than
#                     their own
#   ZEP_SITE_NO_BUILD=1  skips the package check and the build (run-demo.sh has
#                     done both)
# The demo club's site secret is written to ./demo/site/club.secret.
# Messages go to stderr; stdout carries only the site's first line, which names
# its address.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
if [ "${ZEP_SITE_NO_BUILD:-0}" != 1 ]; then
  "$top/scripts/build.sh" zep zepadmin zepsite >&2
fi
build="${ZEP_BUILD_DIR:-$top/build}"
root="${ZEP_SITE_DEMO_ROOT:-$top/demo/site}"
port="${ZEP_SITE_PORT:-8049}"
release="${ZEP_SITE_RELEASE:-$build/src/app/zep}"
mkdir -p "$root/data/destek"
office="$root/office.mdb"
# The demo club's site secret is kept beside the office registry (readable by its owner only), for the demo
# club's installation; a demo office without it (made before secrets) is made again.
secret="$root/club.secret"
# A demo office whose secret was digested without the data folder's key is made again too.
[ -s "$secret" ] && [ -s "$root/data/club-secret.key" ] || rm -f "$office"
if [ ! -f "$office" ]; then
  (umask 077 && "$build/tools/zepadmin" demo-office "$office" "YÖNETİCİ" "1234" --data "$root/data" > "$secret")
  echo "Demo büro kayıtları oluşturuldu: $office" >&2
fi
# The release is the program as installed (or built), signed with the demo's own key.
key="$root/release.key"
if [ ! -f "$key" ]; then
  "$build/tools/zepadmin" keygen "$key" > "$root/release.pub"
fi
cp "$release" "$root/data/destek/zep.exe.new"
mv -f "$root/data/destek/zep.exe.new" "$root/data/destek/zep.exe"
# The file's detached signature, its manifest (version, size, SHA-256) and the manifest's signature.
rm -f "$root/data/destek/zep.exe.sig" "$root/data/destek/zep.exe.manifest" "$root/data/destek/zep.exe.manifest.sig"
version_arg=()
if [ -n "${ZEP_SITE_RELEASE_VERSION:-}" ]; then version_arg=(--version "$ZEP_SITE_RELEASE_VERSION"); fi
"$build/tools/zepadmin" release "$root/data/destek/zep.exe" "$key" "${version_arg[@]}" > /dev/null
echo "Sürüm imzalandı; açık anahtar: $(cat "$root/release.pub")" >&2
exec "$build/src/site/zepsite" --db "$office" --data "$root/data" --listen "127.0.0.1:$port" "$@"
