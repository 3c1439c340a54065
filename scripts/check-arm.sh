#!/usr/bin/env bash
# The pixel-operation kernels built for 64-bit ARM and run under qemu: the
# fast-path table (every layout, byte-identical to the one-pixel-at-a-time
# definition) at every instruction set Highway builds there (NEON). x86
# machines never run that code otherwise, and NEON's byte shuffles differ
# from x86's. Installs the cross compiler, qemu and the arm64 Highway and
# GoogleTest packages when missing (scripts/setup.sh --arm).
#
#   scripts/check-arm.sh BUILD_DIR   BUILD_DIR: a configured build of this tree
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/check-arm.sh BUILD_DIR}

scripts/setup.sh --arm

# The kernels' Highway settings, as the build gives them to src/ops.
mapfile -t defines < <(python3 - "$build/compile_commands.json" <<'PY'
import json, shlex, sys
for entry in json.load(open(sys.argv[1])):
    if entry["file"].endswith("src/ops/RowKernels.cpp"):
        args = entry.get("arguments") or shlex.split(entry["command"])
        for a in args:
            if a.startswith("-DHWY_"):
                print(a)
        break
PY
)
[ ${#defines[@]} -gt 0 ] || { echo "check-arm: no Highway settings for src/ops in $build" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
aarch64-linux-gnu-g++ -std=c++20 -O2 "${defines[@]}" -I src -I tests -o "$out/ops_tests" \
  src/io/*.cpp src/picture/*.cpp src/ops/*.cpp tests/unit/OpsFastPathTest.cpp -lhwy -lgtest -lgtest_main -pthread
qemu-aarch64 -L /usr/aarch64-linux-gnu "$out/ops_tests" --gtest_brief=1
