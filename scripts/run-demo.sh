#!/usr/bin/env bash
# Installs what is missing, builds, installs the program into a demo program
# folder (./demo/C is drive C), creates the demo club database there unless one
# exists, and starts the program. Demo login: user YÖNETİCİ, password 1234.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
build="${ZEP_BUILD_DIR:-$top/build}"
root="${ZEP_DEMO_ROOT:-$top/demo/C}"
cmake --install "$build" --prefix "$root" >/dev/null
db="$root/CO/TRN_PROG/PLT.MDB"
ini="$root/CO/TRN_PROG/ZEP.INI"
if [ ! -f "$ini" ]; then
  # The demo club is not known to the federation: its site stays a closed
  # local port unless site/049 is set here to a real address.
  printf '[site]\n049=http://127.0.0.1:9\n' > "$ini"
fi
if [ ! -f "$db" ]; then
  "$build/tools/zepadmin" demo "$db" "YÖNETİCİ" "1234"
  echo "Demo veritabanı oluşturuldu: $db"
else
  echo "Var olan demo veritabanı kullanılıyor: $db"
fi
exec env ZEP_ROOT="$root" "$root/CO/TRN_PROG/ZEP.EXE" "$@"
