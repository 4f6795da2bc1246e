#!/bin/bash
# The SDL window on a 1280 x 1024 virtual display: a 480 x 640 screen, whose default zoom 2 would
# make a window taller than the display, opens at zoom 1 wholly on the display; a 240 x 320 screen
# keeps zoom 2; CHIMELY_ZOOM=2 set by hand still makes the 960 x 1280 window.
# Usage: chimely-window-fit.sh DEVICE-TREE TOOLS-DIR
source "$(dirname "$0")/virtual-display.sh"
on_virtual_display 1280x1024x24 xdotool -- "$@"
source "$(dirname "$0")/e2e-lib.sh"
source "$(dirname "$0")/chimely-lib.sh"
export CHIMELY_VIDEO=sdl CHIMELY_NOW="2026-03-07 10:00:00"
unset CHIMELY_ZOOM

# window SCREEN: X, Y, WIDTH and HEIGHT of the program's window on a device screen of that size.
window() {
    export CHIMELY_SCREEN=$1
    start_chimely
    wait_for_window "$1"
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$WINDOW" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    hand_over close
    finish "$PID" 10
    [ "$STATUS" -eq 0 ] || fault "$1: status $STATUS after 'close'"
}
# on_display SCREEN WIDTH HEIGHT: the window has that size and lies wholly on the display.
on_display() {
    window "$1"
    [ "$WIDTH $HEIGHT" = "$2 $3" ] || fault "$1: a window of $WIDTH x $HEIGHT, not $2 x $3"
    [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $(( X + WIDTH )) -le 1280 ] && [ $(( Y + HEIGHT )) -le 1024 ] \
        || fault "$1: the window at ($X, $Y) sized $WIDTH x $HEIGHT is not wholly on the 1280 x 1024 display"
}

on_display 480x640 480 640
on_display 240x320 480 640
CHIMELY_ZOOM=2 window 480x640
[ "$WIDTH $HEIGHT" = "960 1280" ] || fault "CHIMELY_ZOOM=2 made a window of $WIDTH x $HEIGHT"
passed
