# shellcheck shell=bash
# Sourced by the demo scripts.
# Sets KEY=VALUE in [SECTION] of an ini file, keeping every other line.
ini_set() {
  local file="$1" section="$2" key="$3" value="$4" tmp
  tmp="$(mktemp "$file.XXXXXX")"
  [ -f "$file" ] || : > "$file"
  awk -v s="[$section]" -v k="$key" -v v="$value" '
    function put() { if (!done) { print k "=" v; done = 1 } }
    /^\[.*\][[:space:]]*$/ { if (insec) put(); insec = ($0 == s); seen = seen || insec; print; next }
    insec && index($0, k "=") == 1 { put(); next }
    { print }
    END { if (insec) put(); else if (!seen) { print s; print k "=" v } else if (!done) { print k "=" v } }
  ' "$file" > "$tmp"
  mv -f "$tmp" "$file"
}
