#!/usr/bin/env bash
# Makes the hostile files of the generators in a folder (each *.py there and
# in its subfolders is run as `python3 GEN OUTDIR`) and opens every file as
# the window does (bench/tools/open_file.cpp), one process each, under a
# time limit and an address-space limit. Prints one line a file: the time,
# the peak memory and what happened; a file over LIMIT_SECONDS (25) or
# LIMIT_MB (2560) of peak memory, or one that crashes, is marked FAIL, and
# the script exits 1 if any is.
#
#   scripts/hostile.sh BUILD GENERATORS [NAME-PATTERN]
#
# e.g. scripts/hostile.sh build ../shared/hostile 'emf_*'. Not part of the
# test command: the files run to gigabytes and the whole set to minutes.
set -uo pipefail
build=${1:?build folder}
generators=$(realpath "${2:?folder of generators}")
pattern=${3:-*}
limit_s=${LIMIT_SECONDS:-25}
limit_mb=${LIMIT_MB:-2560}
# The address-space cap only stops a runaway before it takes the machine;
# the verdict is the peak resident memory.
as_bytes=$(( (limit_mb + 1024) * 1024 * 1024 ))

tool=$build/bench/pictoval_open
[ -x "$tool" ] || { echo "no $tool: build the target pictoval_open" >&2; exit 2; }
# The files are the same for every build and checkout: made once, kept in
# HOSTILE_FILES (default /tmp/pictoval-hostile), remade when a generator changes.
out=$(realpath -m "${HOSTILE_FILES:-/tmp/pictoval-hostile}")
export QT_QPA_PLATFORM=offscreen

failed=0
while IFS= read -r gen; do
  rel=${gen#"$generators"/}
  dir=$out/$(dirname "$rel")
  mkdir -p "$dir"
  stamp=$dir/.$(basename "$gen").made
  if [ ! -e "$stamp" ] || [ "$gen" -nt "$stamp" ]; then
    (cd "$(dirname "$gen")" && python3 "$(basename "$gen")" "$dir" >/dev/null) || {
      echo "FAIL generator $gen"; failed=1; continue; }
    touch "$stamp"
  fi
done < <(find "$generators" -name '*.py' | sort)

while IFS= read -r file; do
  line=$(timeout -s KILL "$((limit_s * 2))" prlimit --as="$as_bytes" "$tool" "$file" 2>/dev/null)
  status=$?
  verdict=ok
  if [ $status -ne 0 ] || [ -z "$line" ]; then
    verdict="FAIL (exit $status)"
    line="$file: no answer"
  else
    secs=$(awk '{print $1}' <<<"$line")
    mb=$(awk '{print $3}' <<<"$line")
    if awk -v s="$secs" -v m="$mb" -v ls="$limit_s" -v lm="$limit_mb" 'BEGIN{exit !(s > ls || m > lm)}'; then
      verdict=FAIL
    fi
  fi
  [ "$verdict" = ok ] || failed=1
  printf '%-5s %s\n' "${verdict%% *}" "$line"
done < <(find "$out" -type f -name "$pattern" ! -name '.*' | sort)
exit $failed
