#!/usr/bin/env bash
# The real program under a real X server, driven as a user drives it: open a
# BMP through the file dialog, choose a solid black pen, draw a stroke, convert
# to gray, save as BMP and quit. The saved pixels are then checked against
# values worked out here from the picture this script wrote itself.
#
# Usage: end_to_end.sh PICTOVAL_BINARY
# Exits 77 (reported as skipped) when Xvfb, xdotool or ImageMagick's import
# is missing; scripts/setup.sh installs all three.
set -euo pipefail

program=${1:?usage: $0 PICTOVAL_BINARY}
for tool in Xvfb xdotool import od; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

# The picture: W x H, 24 bits, every pixel a colour no other pixel has, so
# that its corner can be found on the screen. The awk functions are the one
# statement of its colours, for writing it and for checking the result.
W=64
H=48
PIXELS='
    function Red(x, y) { return 2 + 3 * x }
    function Green(x, y) { return 5 + 3 * y }
    function Blue(x, y) { return (7 * x + 11 * y) % 256 }
    function Gray(x, y) { return int((Red(x, y) + Green(x, y) + Blue(x, y)) / 3) }'
# The stroke, in picture coordinates: pressed at (STROKE_X0, STROKE_Y), moved
# to the right in steps, released at (STROKE_X1, STROKE_Y). A line covers its
# start and not its end, so (STROKE_X0..STROKE_X1-1, STROKE_Y) turn black.
STROKE_Y=20
STROKE_X0=10
STROKE_X1=50

unset DISPLAY  # set again once our own server runs
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
Cleanup() {
    set +e  # a step that fails here must not leave the server running
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; fi
    wait 2>/dev/null
    if [ "${KEEP_WORK:-}" ]; then echo "work folder kept: $work"; else rm -rf "$work"; fi
}
trap Cleanup EXIT
trap "exit 1" INT TERM HUP  # so that Cleanup runs when the test is stopped

started=$SECONDS
Fail() {
    echo "FAIL: $*" >&2
    if [ -n "$app_pid" ]; then
        if kill -0 "$app_pid" 2>/dev/null; then echo "the program still runs" >&2; else echo "the program has ended" >&2; fi
        echo "its output:" >&2
        tail -n 20 "$work/app.log" >&2
    fi
    if [ -n "${DISPLAY:-}" ]; then
        import -display "$DISPLAY" -window root "$work/failure.png" 2>/dev/null &&
            echo "screen at the failure: $work/failure.png (KEEP_WORK=1 keeps it)" >&2
    fi
    exit 1
}

# With SHOTS=1 (and KEEP_WORK=1) the screen is kept at each step, for looking
# at what the steps do.
Shot() { if [ -n "${SHOTS:-}" ]; then import -window root "$work/$1.png"; fi; }

# Polls "$@" until it succeeds, for at most $WAIT seconds (10 by default).
UntilOk() {
    local deadline=$((SECONDS + ${WAIT:-10}))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.05
    done
}

# ---- the input file --------------------------------------------------------
# Bytes go out through %c, which writes one byte per value only in the C locale.
LC_ALL=C awk -v W=$W -v H=$H "$PIXELS"'
    function U32(v) { printf "%c%c%c%c", v % 256, int(v / 256) % 256, int(v / 65536) % 256, int(v / 16777216) }
    function U16(v) { printf "%c%c", v % 256, int(v / 256) }
    BEGIN {
        stride = int((3 * W + 3) / 4) * 4
        printf "BM"; U32(54 + stride * H); U32(0); U32(54)
        U32(40); U32(W); U32(H); U16(1); U16(24); U32(0); U32(stride * H); U32(2835); U32(2835); U32(0); U32(0)
        for (y = H - 1; y >= 0; y--) {  # bottom row first
            for (x = 0; x < W; x++) printf "%c%c%c", Blue(x, y), Green(x, y), Red(x, y)
            for (i = 3 * W; i < stride; i++) printf "%c", 0
        }
    }' >"$work/in.bmp"

# ---- the X server and the program -------------------------------------------
# -displayfd picks a free display number and reports it once the server listens.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
UntilOk grep -q '[0-9]' "$work/display" || Fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(tr -dc 0-9 <"$work/display")"

# A home and runtime folder of its own, so no settings of the user's leak in.
mkdir -m 700 "$work/home" "$work/runtime"
HOME="$work/home" XDG_CONFIG_HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
    "$program" >"$work/app.log" 2>&1 &
app_pid=$!

# Visible top-level windows whose title is exactly $1.
Windows() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true; }
# Waits for a visible window titled $1 other than the main one and prints its id.
WaitDialog() {
    local deadline=$((SECONDS + 10)) id
    while [ $SECONDS -lt $deadline ]; do
        for id in $(Windows "$1"); do
            [ "$id" != "$main" ] && { echo "$id"; return 0; }
        done
        sleep 0.05
    done
    return 1
}
# Waits until window $1 is gone.
WaitGone() {
    local deadline=$((SECONDS + 10))
    while xdotool getwindowname "$1" >/dev/null 2>&1 && Windows '.*' | grep -qx "$1"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.05
    done
}

main=""
WAIT=20 UntilOk xdotool search --onlyvisible --name '^Pictoval$' || Fail "the main window did not show"
main=$(Windows Pictoval | head -1)
eval "$(xdotool getwindowgeometry --shell "$main")"  # X, Y, WIDTH, HEIGHT of the window
winX=$X
winY=$Y

# Menus: a click on the first title opens 檔案 with no item selected; Right
# moves on to 影像處理 and selects its first item; Down walks through the items. The titles' widths depend on the font, so only
# the first one is clicked, a few pixels into the bar.
OpenFileMenu() {
    xdotool mousemove $((winX + 12)) $((winY + 8)) click 1
}
# Chooses item $1 (counted from 1) of the open menu.
ChooseItem() {
    local i
    for ((i = 0; i < $1; i++)); do xdotool key Down; done
    xdotool key Return
}

# Types $2 into the file dialog titled $1 and confirms it.
FillFileDialog() {
    local dialog
    dialog=$(WaitDialog "$1") || Fail "no \"$1\" dialog"
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    xdotool type --delay 5 "$2"
    xdotool key Return
    WaitGone "$dialog" || Fail "the \"$1\" dialog did not close"
}

# ---- 檔案 → 開啟 ------------------------------------------------------------
OpenFileMenu
ChooseItem 1
# The file dialogs speak Traditional Chinese, as the window does: 開啟 is
# "Open", 另存新檔 "Save As".
FillFileDialog 開啟 "$work/in.bmp"

# Where the picture is on the screen: the window has no frame, but the menu
# bar's height depends on the font, so the picture's first two pixels are
# looked for in a shot of the region where the view sits.
FindPicture() {
    local x0=$((winX + 100)) y0=$winY w=200 h=150
    import -window root -crop "${w}x${h}+${x0}+${y0}" -depth 8 rgb:- 2>/dev/null | od -An -v -tu1 -w3 |
        awk -v w=$w -v x0=$x0 -v y0=$y0 "$PIXELS"'
            { r[NR - 1] = $1; g[NR - 1] = $2; b[NR - 1] = $3 }
            END {
                for (i = 0; i < NR - 1; i++)
                    if (r[i] == Red(0, 0) && g[i] == Green(0, 0) && b[i] == Blue(0, 0) &&
                        r[i + 1] == Red(1, 0) && g[i + 1] == Green(1, 0) && b[i + 1] == Blue(1, 0)) {
                        print x0 + i % w, y0 + int(i / w); exit 0
                    }
                exit 1
            }'
}
WAIT=10 UntilOk FindPicture || Fail "the picture does not show"
read -r picX picY < <(FindPicture)
# The client area's corner, from the view's designed place (152, 56) in it.
clientX=$((picX - 152))
clientY=$((picY - 56))

# Move over the picture with no button held: only the readout changes.
xdotool mousemove $((picX + 30)) $((picY + 30))
xdotool mousemove $((picX + 31)) $((picY + 32))

# ---- the pen: 黑, and 點線 off ----------------------------------------------
# Near each indicator, at the left of the control (the group box is at
# (544, 0) in the client area; the radio button at (8, 16) in it, the check
# box at (160, 16)).
xdotool mousemove $((clientX + 544 + 8 + 7)) $((clientY + 16 + 8)) click 1
xdotool mousemove $((clientX + 544 + 160 + 7)) $((clientY + 16 + 8)) click 1

# ---- the stroke -------------------------------------------------------------
xdotool mousemove $((picX + STROKE_X0)) $((picY + STROKE_Y)) mousedown 1
for ((x = STROKE_X0 + 8; x < STROKE_X1; x += 8)); do
    xdotool mousemove $((picX + x)) $((picY + STROKE_Y))
done
xdotool mousemove $((picX + STROKE_X1)) $((picY + STROKE_Y)) mouseup 1

# ---- 影像處理 → 灰階, then the "Done" box -----------------------------------
Shot stroke
OpenFileMenu
xdotool key Right  # 影像處理 opens with 清除影像 selected
xdotool key Down
Shot gray-menu
xdotool key Return
# The box is captioned with the application's title: the executable's name up
# to its first ".", all but the first letter in lower case.
name=$(basename "$program")
name=${name%%.*}
rest=${name:1}
box=$(WaitDialog "${name:0:1}${rest,,}") || Fail "no \"Done\" box"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
WaitGone "$box" || Fail "the \"Done\" box did not close"

Shot gray
# ---- 檔案 → 存檔 with the BMP entry ------------------------------------------
OpenFileMenu
ChooseItem 2
FillFileDialog 另存新檔 "$work/out"
UntilOk test -s "$work/out.bmp" || Fail "nothing saved at $work/out.bmp"

# ---- 檔案 → 結束 -------------------------------------------------------------
OpenFileMenu
ChooseItem 3
UntilOk bash -c "! kill -0 $app_pid" || Fail "the program did not end"
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || Fail "exit code $status; program output: $(cat "$work/app.log")"

# ---- the saved pixels ---------------------------------------------------------
# Every pixel is the gray value (r + g + b) / 3 of the original, except the
# stroke, which is black (and stays black through the conversion).
od -An -v -tu1 "$work/out.bmp" | tr -s ' ' '\n' | grep -v '^$' >"$work/out.bytes"
awk -v W=$W -v H=$H -v sy=$STROKE_Y -v sx0=$STROKE_X0 -v sx1=$STROKE_X1 "$PIXELS"'
    { byte[NR - 1] = $1 }
    function U(at, n,   v, i) { v = 0; for (i = n - 1; i >= 0; i--) v = v * 256 + byte[at + i]; return v }
    END {
        if (byte[0] != 66 || byte[1] != 77) { print "not a BMP file"; exit 1 }
        offset = U(10, 4); width = U(18, 4); height = U(22, 4); bits = U(28, 2)
        topDown = height >= 2^31; if (topDown) height = 2^32 - height
        if (width != W || height != H) { print "size " width "x" height ", expected " W "x" H; exit 1 }
        if (bits != 24 && bits != 32) { print bits " bits per pixel, expected 24 or 32"; exit 1 }
        bpp = bits / 8; stride = int((bpp * W + 3) / 4) * 4
        bad = 0
        for (y = 0; y < H; y++) {
            row = topDown ? y : H - 1 - y
            for (x = 0; x < W; x++) {
                want = (y == sy && x >= sx0 && x < sx1) ? 0 : Gray(x, y)
                at = offset + row * stride + bpp * x
                if (byte[at] != want || byte[at + 1] != want || byte[at + 2] != want) {
                    if (bad++ < 10)
                        printf "pixel (%d, %d): %d %d %d (b g r), expected %d\n", x, y, byte[at], byte[at + 1], byte[at + 2], want
                }
            }
        }
        if (bad) { print bad " pixels differ"; exit 1 }
    }' "$work/out.bytes" || Fail "the saved picture is not what the steps make"

echo "PASS in $((SECONDS - started)) s"
