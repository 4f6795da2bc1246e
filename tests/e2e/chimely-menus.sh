#!/bin/bash
# The main menu under a real pointer: on a virtual X display with the SDL screen (240 x 320 at the
# window's own zoom), xdotool clicks "Volume" and "Language" at the menu's left end, its middle
# and its right end, in English and in German. Each opens its sub-menu, which lies beside the
# menu or, where the screen has no room for it, over part of it below its entry; the release chooses
# nothing, so settings.ini keeps the volume and the language. Then a click on the sub-menu's
# second entry chooses "Medium", and a press on "Volume" dragged onto the third chooses "High".
# Usage: chimely-menus.sh DEVICE-TREE TOOLS-DIR
source "$(dirname "$0")/virtual-display.sh"
on_virtual_display 1280x1024x24 xdotool -- "$@"
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/chimely-lib.sh"
source "$(dirname "$0")/chimely-editor-lib.sh"
export CHIMELY_VIDEO=sdl CHIMELY_NOW="2026-03-11 10:00:00"
export XDG_RUNTIME_DIR=$ROOT/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
HOT="31 78 140"  # a highlighted menu entry

# The window's zoom: its width over the device screen's.
zoom() { xdotool getwindowgeometry --shell "$WINDOW" | sed -n 's/^WIDTH=//p' | awk '{ print int($1 / 240) }'; }
# At a device point: move there, press, release (click), or press and drag (press_at, drag_to).
at_device() { xdotool mousemove --window "$WINDOW" $(( $1 * ZOOM + ZOOM / 2 )) $(( $2 * ZOOM + ZOOM / 2 )); }
click_at() { at_device "$1" "$2"; xdotool click 1; }
press_at() { at_device "$1" "$2"; xdotool mousedown 1; }
drag_to() { at_device "$1" "$2"; sleep 0.2; at_device "$1" "$(( $2 + 1 ))"; xdotool mouseup 1; }

# The first, highlighted entry of the open menu as "LEFT TOP BOTTOM" (empty when none is open):
# the menu opens above the right soft key, its first entry highlighted.
first_entry() {
    shot menu > /dev/null
    "$TOOLS/pngdump" '\menu.png' '\menu.rgba' > /dev/null
    python3 - "$ROOT/menu.rgba" "$HOT" <<'PY'
import sys
data, hot = open(sys.argv[1], 'rb').read(), bytes(map(int, sys.argv[2].split()))
px = lambda x, y: data[(y * 240 + x) * 4:(y * 240 + x) * 4 + 3]
rows = [y for y in range(320) if px(230, y) == hot]
if rows:
    top, bottom = rows[0], rows[0]
    while bottom + 1 < 320 and px(230, bottom + 1) == hot:
        bottom += 1
    left = min(x for x in range(240) if px(x, top) == hot)
    print(left, top, bottom + 1)
PY
}
menu_open() { [ -n "$(first_entry)" ]; }
menu_closed() { [ -z "$(first_entry)" ]; }
open_menu() {
    click_at 200 305
    wait_until 5 menu_open || fail "$LANGUAGE: the menu does not open"
    read -r LEFT TOP BOTTOM <<< "$(first_entry)"
    ROW=$(( BOTTOM - TOP ))
}
close_menu() {
    xdotool key Escape Escape
    wait_until 5 menu_closed || fail "$LANGUAGE: Escape does not close the menu"
}
volume() { sed -n 's/.*volume="\([^"]*\)".*/\1/p' "$APP/settings.ini" 2> /dev/null; }
language() { sed -n 's/.*language="\([^"]*\)".*/\1/p' "$APP/settings.ini" 2> /dev/null; }
volume_is() { [ "$(volume)" = "$1" ]; }

# run LANGUAGE-FILE: the clicks above on a program started with that language and the volume High.
run() {
    LANGUAGE=$1
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<Settings><Appearance language="%%app_path%%/%s"/><Preference volume="VolumeHi"/></Settings>\n' \
        "$LANGUAGE" > "$APP/settings.ini"
    open_input
    start_chimely
    wait_for_window "$LANGUAGE"
    xdotool windowfocus --sync "$WINDOW" || fail "the window takes no keyboard focus"
    ZOOM=$(zoom)
    shot started
    local entry x y
    # Volume is the third entry; Language follows the fifth and a separator (7 pixels).
    for entry in volume language; do
        for x in left middle right; do
            open_menu
            y=$(( TOP + 2 * ROW + ROW / 2 ))
            [ "$entry" = language ] && y=$(( TOP + 5 * ROW + 7 + ROW / 2 ))
            case $x in left) x=$(( LEFT + 4 )) ;; middle) x=$(( (LEFT + 240) / 2 )) ;; right) x=234 ;; esac
            click_at "$x" "$y"
            sleep 0.3
            shot "${LANGUAGE%.lng}-$entry-$x"
            menu_open || fault "$LANGUAGE: a click on $entry at x $x closed the menu"
            close_menu
        done
    done
    [ "$(volume)" = VolumeHi ] || fault "$LANGUAGE: clicks on the volume's entry set the volume $(volume)"
    [ "$(language)" = "%app_path%/$LANGUAGE" ] || fault "$LANGUAGE: clicks on the language's entry set $(language)"
    # With no room beside the menu, the sub-menu opens at the screen's left edge just below its
    # entry, in a frame of one pixel; Medium is its second entry, High its third.
    open_menu
    y=$(( TOP + 2 * ROW + ROW / 2 ))
    click_at 120 "$y"
    sleep 0.3
    click_at 10 $(( y + 2 * ROW + 1 ))
    wait_until 5 volume_is VolumeMedium || fault "$LANGUAGE: a click on Medium set the volume '$(volume)'"
    open_menu
    press_at 120 "$y"
    sleep 0.3
    drag_to 10 $(( y + 3 * ROW + 1 ))
    wait_until 5 volume_is VolumeHi || fault "$LANGUAGE: a drag onto High set the volume '$(volume)'"
    hand_over close
    finish "$PID" 10
    [ "$STATUS" -eq 0 ] || fault "$LANGUAGE: status $STATUS after 'close'"
    exec 7>&-
    rm -f "$INPUT"
}

run English.lng
run German.lng
keep_shots menus
passed
