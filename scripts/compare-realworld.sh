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
  ours=$out/$name.png
  # Pillow refuses pictures of over 179 million pixels as a possible bomb:
  # a larger rendering (ours, trusted) is first shrunk to the reference's size.
  /usr/bin/python3 - "$ours" "$ref" "$out/$name.small.png" <<'SHRINK' && ours=$out/$name.small.png
import sys
from PIL import Image
Image.MAX_IMAGE_PIXELS = None
ours, ref, small = sys.argv[1:]
with Image.open(ours) as im, Image.open(ref) as r:
    if im.width * im.height <= 100_000_000:
        sys.exit(1)
    im.resize(r.size, Image.LANCZOS).save(small)
SHRINK
  printf '%-45s %s\n' "$name" "$(/usr/bin/python3 "$folder/compare.py" "$ours" "$ref")"
done
