#!/usr/bin/env bash
# Builds the libFuzzer targets in the sanitizer build (clang, AddressSanitizer
# and UndefinedBehaviorSanitizer: the preset sanitize, whose tests
# scripts/test.sh runs from the same folder) and runs each for FUZZ_SECONDS
# seconds (60) from its seeds, the folders fuzz/seeds.txt gives. The seeds are copied into
# a scratch corpus under the build folder, so tests/data is never written.
# Exits non-zero when any target finds anything: a crash, a leak, a timeout
# (FUZZ_INPUT_TIMEOUT seconds for one input) or more than FUZZ_RSS_MB of
# memory. What it found is left in <build>/fuzz-artifacts/<format>/; keep it
# in tests/data/<format>/regression/ once it is fixed.
#
#   scripts/fuzz-ci.sh [build folder, default build-sanitize]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-sanitize}
seconds=${FUZZ_SECONDS:-60}
# A picture at the decoders' own limits (180 million pixels) may take 1.6 GB
# and several seconds under the sanitizers; the program's own bound is 2.5 GB.
rss_mb=${FUZZ_RSS_MB:-3072}
input_timeout=${FUZZ_INPUT_TIMEOUT:-100}

cmake --preset sanitize -B "$build" >/dev/null

formats=()
while read -r format _; do formats+=("$format"); done < <(grep '^[a-z]' fuzz/seeds.txt)
cmake --build "$build" -j 2 --target "${formats[@]/%/_fuzzer}"

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1
export QT_QPA_PLATFORM=offscreen
# The seeds of each target, copied into its scratch corpus.
while read -r format folders; do
  corpus=$build/fuzz-corpus/$format
  artifacts=$build/fuzz-artifacts/$format
  rm -rf "$corpus" "$artifacts"
  mkdir -p "$corpus" "$artifacts"
  n=0
  for folder in $folders; do
    n=$((n + 1))
    # Prefixed: two folders may hold files of the same name.
    find "tests/data/$folder" -maxdepth 1 -type f -exec sh -c 'cp "$1" "$2/$3_$(basename "$1")"' _ {} "$corpus" "$n" \;
  done
done < <(grep '^[a-z]' fuzz/seeds.txt)

# One target; its log is printed once it ends, so that targets running side
# by side do not mix their lines.
RunTarget() {
  local format=$1
  local corpus=$build/fuzz-corpus/$format artifacts=$build/fuzz-artifacts/$format
  "$build/fuzz/${format}_fuzzer" -max_total_time="$seconds" -rss_limit_mb="$rss_mb" -timeout="$input_timeout" \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus" >"$artifacts.log" 2>&1
}

# As many targets at once as there are cores: each runs on one.
jobs=$(nproc)
failed=()
for ((first = 0; first < ${#formats[@]}; first += jobs)); do
  batch=("${formats[@]:first:jobs}")
  pids=()
  for format in "${batch[@]}"; do
    echo "== ${format}_fuzzer: ${seconds} s from $(find "$build/fuzz-corpus/$format" -type f | wc -l) seeds"
    RunTarget "$format" &
    pids+=($!)
  done
  for i in "${!batch[@]}"; do
    format=${batch[$i]}
    log=$build/fuzz-artifacts/$format.log
    if wait "${pids[$i]}"; then
      echo "${format}_fuzzer: $(grep -E '^stat::number_of_executed_units' "$log" || echo 'no statistics')"
    else
      echo "!! ${format}_fuzzer found something; its input is in $build/fuzz-artifacts/$format/. The end of its log:"
      tail -n 60 "$log"
      failed+=("$format")
    fi
  done
done

if ((${#failed[@]})); then
  echo "fuzzing failed: ${failed[*]}"
  exit 1
fi
echo "fuzzing: no findings"
