#!/usr/bin/env bash
# Installs what is missing, builds, and runs every check: the layering and
# the format first (they fail in seconds), then the build with warnings as
# errors and every test (the window's on Qt's offscreen platform and under
# Xvfb, the fuzz replays), the kernels' tests built for ARM under qemu,
# clang-tidy, the Debian package, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and each libFuzzer target for a minute. Exits
# non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
step() { printf '\n== %s (%d s so far)\n' "$1" "$SECONDS"; }

step "layers"
python3 scripts/check-includes.py
step "format"
scripts/lint.sh format

step "build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICTOVAL_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
step "tests"
ctest --test-dir build --output-on-failure -j "$jobs"
step "ARM kernels under qemu"
scripts/check-arm.sh build

step "clang-tidy"
scripts/lint.sh tidy build
step "package"
scripts/check-package.sh build

step "sanitizer build"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPICTOVAL_SANITIZE=ON -DPICTOVAL_BENCH=OFF \
  -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS=-O1 >/dev/null
cmake --build build-sanitize -j "$jobs"
step "sanitizer tests"
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

step "fuzzers"
scripts/fuzz-ci.sh build-fuzz
step "done"
