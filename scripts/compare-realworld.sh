#!/usr/bin/env bash
# Draws each metafile of a folder of real-world files (each FILE beside its
# reference ref-FILE.png) as the program does and compares the two with the
# folder's compare.py, one line a file. LibreOffice drew the references: it
# antialiases and picks its own fonts, so the figure to read is p64n (about
# 0.01 or below: the same drawing).
#
#   scripts/compare-realworld.sh BUILD FOLDER     (e.g. ../shared/corpus/metafile/realworld)
set -uo pipefail
build=${1:?build folder}
folder=${2:?folder of files and references}
out=$build/realworld
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen
for ref in "$folder"/ref-*.png; do
  name=$(basename "$ref" .png)
  name=${name#ref-}
  if ! "$build/bench/pictoval_render" "$folder/$name" "$out/$name.png" 2>"$out/$name.err"; then
    printf '%-45s refused: %s\n' "$name" "$(tail -1 "$out/$name.err")"
    continue
  fi
  printf '%-45s %s\n' "$name" "$(/usr/bin/python3 "$folder/compare.py" "$out/$name.png" "$ref")"
done
