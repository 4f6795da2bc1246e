#!/bin/bash
# On a virtual X display with the SDL screen: a second start brings the running program's window
# forward over the window that covers it. Without a window manager it is raised to the top; under
# a window manager (openbox, when installed) it also becomes the active window, and a start with a
# desktop startup id leaves that id on the window.
# Usage: chimely-forward.sh DEVICE-TREE TOOLS-DIR
source "$(dirname "$0")/virtual-display.sh"
on_virtual_display 640x480x24 -- "$@"
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/chimely-lib.sh"
export CHIMELY_VIDEO=sdl CHIMELY_ZOOM=1 CHIMELY_NOW="2026-03-07 10:00:00"

# The top-most of the program's window and the cover among the root's children (top first). A
# window manager puts each in a frame of its own, so its client list in stacking order tells there.
hex() { printf '0x%x' "$1"; }
either() { grep -xiE "$(hex "$WINDOW")|$(hex "$COVER")"; }
top_of_two() {
    if [ -n "${WM:-}" ]; then
        xprop -root _NET_CLIENT_LIST_STACKING | tr -d ',' | tr ' ' '\n' | either | tail -1
    else
        xwininfo -root -children | awk '{ print $1 }' | either | head -1
    fi
}
on_top() { [ "$(top_of_two)" = "$(hex "$1")" ]; }
active() { xprop -root _NET_ACTIVE_WINDOW | grep -qi "# $(hex "$1")\$"; }
startup_id_is() { xprop -id "$WINDOW" _NET_STARTUP_ID | grep -qF "= \"$1\""; }
cover() {
    xmessage -name cover -title cover -geometry 600x460+0+0 cover > /dev/null 2>&1 &
    COVER_PID=$!
    wait_until 5 eval 'COVER=$(xdotool search --name "^cover$" | head -1); [ -n "$COVER" ]' || fail "no cover window"
}

start_chimely
wait_for_window started
cover
wait_until 5 on_top "$COVER" || fail "the cover window did not cover the program: $(top_of_two)"
hand_over ""
wait_until 5 on_top "$WINDOW" || fault "without a window manager the window stayed behind: $(top_of_two)"

if command -v openbox > /dev/null; then
    openbox > /dev/null 2>&1 &
    WM=$!
    wait_until 5 eval 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"
    for id in "" "chimely-test-$$_TIME$(date +%s)"; do
        xdotool windowactivate "$COVER"
        wait_until 5 active "$COVER" || fail "the cover did not become active: $(xprop -root _NET_ACTIVE_WINDOW)"
        wait_until 5 on_top "$COVER" || fail "the cover is not on top under openbox: $(top_of_two)"
        if [ -n "$id" ]; then DESKTOP_STARTUP_ID=$id hand_over ""; else hand_over ""; fi
        wait_until 5 active "$WINDOW" ||
            fault "under openbox (startup id '$id') the window is not active: $(xprop -root _NET_ACTIVE_WINDOW)"
        wait_until 5 on_top "$WINDOW" || fault "under openbox (startup id '$id') the window stayed behind: $(top_of_two)"
        [ -z "$id" ] || wait_until 5 startup_id_is "$id" ||
            fault "the startup id is not on the window: $(xprop -id "$WINDOW" _NET_STARTUP_ID)"
    done
    kill "$WM"
else
    echo "openbox is missing: the part under a window manager is skipped"
fi
kill "$COVER_PID"
hand_over close
finish "$PID" 5
[ "$STATUS" -eq 0 ] || fault "status $STATUS after 'close'"
passed
