#!/bin/sh
# zep: starts the registry program in a program folder of the user's own.
# Drive C is $ZEP_ROOT, or the folder given with --root, or else
# ${XDG_DATA_HOME:-~/.local/share}/zep/C; the program folder is C/CO/TRN_PROG.
# Its program file ZEP.EXE is a link to the installed program, made here when
# the folder has none; a folder that holds a program file of its own keeps it.
set -e
program=/usr/lib/zep/zep
root=${ZEP_ROOT:-}
previous=
for a in "$@"; do
  case "$previous" in --root) root=$a ;; esac
  case "$a" in --root=*) root=${a#--root=} ;; esac
  previous=$a
done
if [ -z "$root" ]; then
  root=${XDG_DATA_HOME:-$HOME/.local/share}/zep/C
fi
ZEP_ROOT=$root
export ZEP_ROOT
folder=$root/CO/TRN_PROG
mkdir -p "$folder"
file=$(find "$folder" -maxdepth 1 -iname ZEP.EXE -print -quit)
if [ -z "$file" ]; then
  file=$folder/ZEP.EXE
  ln -s "$program" "$file"
elif [ -L "$file" ] && [ "$(readlink "$file")" != "$program" ]; then
  ln -sfn "$program" "$file"
fi
exec "$file" "$@"
