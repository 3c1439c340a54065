#!/usr/bin/env bash
# The test command: every check of the tree, in named stages.
#
#   scripts/test.sh              every stage, in the order below (CI runs this)
#   scripts/test.sh STAGE...     only those stages, e.g. scripts/test.sh tidy arm
#
#   lint      the layering rule (scripts/check-includes.py) and the format
#             (scripts/lint.sh format)
#   build     g++ with warnings as errors, as the package is built (folder
#             build-release, preset release): the program, the benchmarks,
#             and the tests the sanitizer build cannot stand in for: the
#             kernels' at every instruction set, the program under Xvfb, every
#             fuzz input kept through the shipped decoders
#   arm       the pixel operations and their tests cross-built for 64-bit ARM
#             (build-arm, preset arm), the tests run under qemu
#   tidy      clang-tidy over src/ with the compile database of build-release
#   package   builds, installs, checks and removes the Debian package from
#             build-release (scripts/check-package.sh)
#   sanitize  one clang build with AddressSanitizer and
#             UndefinedBehaviorSanitizer (build-sanitize, preset sanitize):
#             every test (each test program run once, reporting only its
#             failures), the window's on Qt's offscreen platform, then each
#             libFuzzer target for FUZZ_SECONDS seconds (30; scripts/fuzz-ci.sh)
#
# Each test is compiled and run once, in the sanitizer build, so that the
# whole command stays within a quarter of an hour on two cores; the preset
# default builds and runs them all with g++ for everyday work.
#
# Every stage runs even when an earlier one failed, so that no finding hides
# another; only a part that needs what failed before it (the tests a build
# that failed) is left out, and says so. Each stage prints its time, and the
# end a table of them all; the exit status is 1 if any stage failed. Installs
# the packages that are missing first (scripts/setup.sh).
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

stages=(lint build arm tidy package sanitize)
if (($#)); then
  for stage in "$@"; do
    [[ " ${stages[*]} " == *" $stage "* ]] || { echo "unknown stage '$stage'; the stages: ${stages[*]}" >&2; exit 2; }
  done
  stages=("$@")
fi

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

# Every part of a stage runs; the stage fails if any part did.
failed_parts=0
Part() {
  "$@" || { echo "!! failed: $*"; failed_parts=$((failed_parts + 1)); return 1; }
}
Skip() { echo "!! skipped: $*"; }
# Both are run through Part.
# shellcheck disable=SC2317
{
  # A build that does not stop at its first error, so that every error shows.
  Build() { cmake --build "$1" -j "$jobs" -- -k 0; }
  Configure() { cmake --preset "$1" >/dev/null; }
}

StageLint() {
  Part python3 scripts/check-includes.py
  Part scripts/lint.sh format
}

StageBuild() {
  Part Configure release || return
  if Part Build build-release; then
    Part ctest --test-dir build-release --output-on-failure -j "$jobs"
  else
    Skip "the tests: the build failed"
  fi
}

StageArm() {
  WaitForArmSetup
  Part ReportArmSetup || return
  Part Configure arm || return
  if Part Build build-arm; then
    Part ctest --test-dir build-arm --output-on-failure -j "$jobs"
  else
    Skip "the ARM tests: the build failed"
  fi
}

StageTidy() {
  Part Configure release || return
  Part scripts/lint.sh tidy build-release
}

StagePackage() {
  WaitForArmSetup
  Part Configure release || return
  Part scripts/check-package.sh build-release
}

StageSanitize() {
  Part Configure sanitize || return
  if Part Build build-sanitize; then
    ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
      Part ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
  else
    Skip "the sanitizer tests: the build failed"
  fi
  # The fuzzers need only their own targets of that build. Half a minute
  # each from the kept inputs finds what a change broke outright; longer runs
  # are FUZZ_SECONDS=600 scripts/fuzz-ci.sh.
  FUZZ_SECONDS=${FUZZ_SECONDS:-30} Part scripts/fuzz-ci.sh build-sanitize
}

times_file=$(mktemp)
arm_setup_log=$(mktemp)
trap 'rm -f "$times_file" "$arm_setup_log"' EXIT
# Sets cpu_now to the processor seconds that this script's finished commands
# have used: on a shared or busy machine the wall time says little of what a
# stage costs. Not to be called in a subshell, whose `times` counts nothing.
CpuSeconds() {
  times >"$times_file"
  cpu_now=$(awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] } printf "%d", t }' \
    "$times_file")
}

scripts/setup.sh || exit 1
setup_took=$SECONDS

# The ARM stage's packages (a cross compiler, qemu, the arm64 libraries) are
# fetched and installed while the stages before it build: that is mostly
# waiting on the network and the disk.
arm_setup=""
if [[ " ${stages[*]} " == *" arm "* ]]; then
  scripts/setup.sh --arm >"$arm_setup_log" 2>&1 &
  arm_setup=$!
fi
# Waits for it once and keeps its status. The package stage waits for it too:
# both install packages, and only one may at a time.
arm_setup_status=0
WaitForArmSetup() {
  if [ -n "$arm_setup" ]; then
    wait "$arm_setup" || arm_setup_status=$?
    arm_setup=""
  fi
  return "$arm_setup_status"
}
# Run through Part.
# shellcheck disable=SC2317
ReportArmSetup() {
  cat "$arm_setup_log"
  return "$arm_setup_status"
}

declare -A took cpu result
any_failed=0
for stage in "${stages[@]}"; do
  printf '\n==== %s\n' "$stage"
  started=$SECONDS
  CpuSeconds
  cpu_started=$cpu_now
  failed_parts=0
  case $stage in
    lint) StageLint ;;
    build) StageBuild ;;
    arm) StageArm ;;
    tidy) StageTidy ;;
    package) StagePackage ;;
    sanitize) StageSanitize ;;
  esac
  took[$stage]=$((SECONDS - started))
  CpuSeconds
  cpu[$stage]=$((cpu_now - cpu_started))
  if ((failed_parts)); then
    result[$stage]=FAILED
    any_failed=1
  else
    result[$stage]=ok
  fi
  printf '==== %s: %s in %d s (processor %d s)\n' "$stage" "${result[$stage]}" "${took[$stage]}" "${cpu[$stage]}"
done

printf '\n==== stages            time  processor\n'
printf '%-17s %5d s\n' "(setup)" "$setup_took"
for stage in "${stages[@]}"; do
  printf '%-9s %-7s %5d s  %7d s\n' "$stage" "${result[$stage]}" "${took[$stage]}" "${cpu[$stage]}"
done
CpuSeconds
printf '%-17s %5d s  %7d s\n' "all" "$SECONDS" "$cpu_now"
exit "$any_failed"
