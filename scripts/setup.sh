#!/usr/bin/env bash
# Installs the Debian 12 packages Pictoval needs to build, test and run.
# Safe to run again: it installs only what is missing and says nothing then.
#
#   scripts/setup.sh         what the build, the tests and the window need
#   scripts/setup.sh --arm   instead, what building the kernels for 64-bit
#                            ARM and running them under qemu needs
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config python3 git
  # The sanitizer and fuzzer build's compiler. Not Debian's default clang 14:
  # libstdc++ 12 gives std::source_location, which the tests use, only to a
  # compiler with __builtin_source_location (clang 15 and later).
  clang-16 libclang-rt-16-dev
  clang-format clang-tidy
  qt6-base-dev qt6-translations-l10n
  libjpeg62-turbo-dev libpng-dev
  libgtest-dev libbenchmark-dev libhwy-dev
  fonts-wqy-microhei fonts-symbola
  xvfb xdotool imagemagick
  dpkg-dev desktop-file-utils appstream lintian
)
foreign=""
if [ "${1:-}" = "--arm" ]; then
  packages=(g++-aarch64-linux-gnu qemu-user libhwy-dev:arm64 libgtest-dev:arm64)
  foreign=arm64
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
if [ -n "$foreign" ] && ! dpkg --print-foreign-architectures | grep -qx "$foreign"; then
  $sudo dpkg --add-architecture "$foreign"
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
