#!/usr/bin/env bash
# Builds the Debian package from an existing build folder and checks it as
# Debian's tools would: its control fields and its files, its copyright file,
# changelog and manual page, and lintian's verdict. Then installs it on this
# machine, checks that the installed program runs (also without a display)
# and that the desktop finds its entry, its icon and its description, and
# removes the package again (also when a check fails).
#
#   scripts/check-package.sh BUILD_FOLDER
#
# Needs root or sudo, and the packages of scripts/setup.sh (dpkg-dev for the
# dependencies and the changelog, desktop-file-utils, appstream and lintian
# for the checks). Refuses to run where a package named pictoval is
# installed already.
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

step "its control fields"
# Each field and what its value must be, as a whole-line pattern of grep -E.
while read -r field pattern; do
  value=$(dpkg-deb -f "$deb" "$field")
  grep -Eqx -- "$pattern" <<<"$value" || fail "$field is '$value', expected /$pattern/"
done <<FIELDS
Package pictoval
Version ${version//./\\.}
Architecture amd64
Section graphics
Priority optional
Maintainer [^<>]+ <[^<>@ ]+@[^<>@ ]+>
FIELDS
# Read whole first: head closing the pipe early would fail dpkg-deb under pipefail.
description=$(dpkg-deb -f "$deb" Description)
grep -qx 'picture tool: .*' <<<"${description%%$'\n'*}" || fail "the description's first line is wrong"
# Every line of the description within 80 characters.
if dpkg-deb -f "$deb" Description | awk 'length > 80 { bad = 1 } END { exit !bad }'; then
  fail "a line of the description is longer than 80 characters"
fi
depends=$(dpkg-deb -f "$deb" Depends)
# The fonts the window and metafiles' symbol fonts are drawn in and Qt's
# translations are named, not found from the binary; the Qt and picture
# libraries are found.
for needed in fonts-wqy-microhei fonts-symbola qt6-translations-l10n libqt6widgets6 libjpeg62-turbo libpng16-16; do
  grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

step "its files"
listing=$(dpkg-deb -c "$deb" | awk '{ print $1, $6 }')
for file in /usr/bin/pictoval /usr/share/applications/pictoval.desktop \
  /usr/share/icons/hicolor/32x32/apps/pictoval.png /usr/share/icons/hicolor/scalable/apps/pictoval.svg \
  /usr/share/metainfo/io.github.pictoval.Pictoval.metainfo.xml /usr/share/doc/pictoval/copyright \
  /usr/share/doc/pictoval/changelog.gz /usr/share/man/man1/pictoval.1.gz; do
  grep -Eq "^-rw[x-]r-[x-]r-[x-] \.$file\$" <<<"$listing" || fail "the package has no $file readable by all"
done
grep -Eq '^-rwxr-xr-x \./usr/bin/pictoval$' <<<"$listing" || fail "/usr/bin/pictoval is not executable"

step "its documents"
unpacked="$out/unpacked"
dpkg-deb -x "$deb" "$unpacked"
doc="$unpacked/usr/share/doc/pictoval"
head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
grep -qx 'License: Expat' "$doc/copyright" || fail "the copyright file does not name the licence"
gzip -dc "$doc/changelog.gz" >"$out/changelog"
logged=$(dpkg-parsechangelog -l "$out/changelog" -S Version)
[ "$logged" = "$version" ] || fail "the changelog's last version is $logged, not $version"
manual="$unpacked/usr/share/man/man1/pictoval.1.gz"
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$manual" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
echo "copyright, changelog $logged, manual page"

step "lintian"
# Every error and warning fails; notes and hints are printed only.
lintian --fail-on error,warning --tag-display-limit 0 "$deb"

step "installing it"
installed=1
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$deb" >/dev/null

step "the installed program"
[ "$(command -v pictoval)" = /usr/bin/pictoval ] || fail "pictoval is not /usr/bin/pictoval"
shown=$(QT_QPA_PLATFORM=offscreen pictoval --version)
[ "$shown" = "pictoval $version" ] || fail "pictoval --version says '$shown', not 'pictoval $version'"
echo "$shown"
status=0
said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM pictoval 2>&1) || status=$?
[ "$status" -eq 1 ] && [ "$(wc -l <<<"$said")" -eq 1 ] && grep -q '^pictoval: no display found' <<<"$said" ||
  fail "without a display pictoval ended with status $status and said: $said"
echo "$said"
[ "$(man -w pictoval)" = /usr/share/man/man1/pictoval.1.gz ] || fail "man does not find pictoval(1)"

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
