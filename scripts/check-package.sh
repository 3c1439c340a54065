#!/usr/bin/env bash
# Builds the Debian package from an existing build folder, installs it on
# this machine, checks that the installed program runs and that the desktop
# finds its entry, its icon and its description, then removes the package
# again (also when a check fails).
#
#   scripts/check-package.sh BUILD_FOLDER
#
# Needs root or sudo, and the packages of scripts/setup.sh (dpkg-dev for the
# dependencies, desktop-file-utils and appstream for the checks). Refuses to
# run where a package named pictoval is installed already.
set -euo pipefail

build=${1:?usage: scripts/check-package.sh BUILD_FOLDER}
build=$(cd "$build" && pwd)
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

step() { echo "== $*"; }
fail() { echo "check-package: $*" >&2; exit 1; }

if dpkg-query -W -f='${Status}' pictoval 2>/dev/null | grep -q "install ok installed"; then
  fail "a package named pictoval is installed already; remove it first"
fi

step "building the package"
cmake --build "$build" --target pictoval
out=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" -eq 1 ]; then
    step "removing the package"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq pictoval >/dev/null
  fi
  rm -rf "$out"
}
trap cleanup EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$out/pictoval_${version}_amd64.deb"
[ -f "$deb" ] || fail "expected $deb; cpack made: $(ls "$out")"
echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"

step "installing it"
installed=1
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$deb" >/dev/null

step "the installed program"
[ "$(command -v pictoval)" = /usr/bin/pictoval ] || fail "pictoval is not /usr/bin/pictoval"
shown=$(QT_QPA_PLATFORM=offscreen pictoval --version)
[ "$shown" = "pictoval $version" ] || fail "pictoval --version says '$shown', not 'pictoval $version'"
echo "$shown"

step "where the desktop looks"
entry=/usr/share/applications/pictoval.desktop
[ -f "$entry" ] || fail "no desktop entry $entry"
icon=$(sed -n 's/^Icon=//p' "$entry")
for file in "/usr/share/icons/hicolor/32x32/apps/$icon.png" "/usr/share/icons/hicolor/scalable/apps/$icon.svg"; do
  [ -f "$file" ] || fail "no icon $file"
  echo "$file"
done
metainfo=$(dpkg -L pictoval | grep '^/usr/share/metainfo/.*\.metainfo\.xml$') || fail "no metainfo file installed"
echo "$metainfo"
# The desktop's list of programs by file type ("Open with"), refreshed by
# desktop-file-utils' trigger.
if [ -f /usr/share/applications/mimeinfo.cache ]; then
  grep -q '^image/bmp=.*pictoval\.desktop' /usr/share/applications/mimeinfo.cache ||
    fail "the desktop does not offer pictoval for image/bmp"
fi

step "validating the entry and the description"
desktop-file-validate "$entry"
appstreamcli validate --no-net "$metainfo"

step "removing it again"
DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq pictoval >/dev/null
installed=0
[ ! -e /usr/bin/pictoval ] && [ ! -e "$entry" ] || fail "the package left files behind"
echo "check-package: all good"
