# Sourced first by the scripts that need an X display. on_virtual_display SCREEN TOOL... ARGS:
# unless this run already has one, starts the script again on a virtual X server of SCREEN
# (WxHxDEPTH) with ARGS, or skips (77) where xvfb-run or a named tool is missing or no server
# starts. The server runs with -noreset: one that resets when its last client leaves (an xdotool
# poll) drops the program connecting at that moment, which then runs headless.
on_virtual_display() {
    [ -z "${CHIMELY_E2E_DISPLAY:-}" ] || return 0
    local screen=$1 tool
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        for tool in xvfb-run "$1"; do
            command -v "$tool" > /dev/null || { echo "$tool is missing: skipped"; exit 77; }
        done
        shift
    done
    shift
    xvfb-run -a true 2> /dev/null || { echo "no X server starts here: skipped"; exit 77; }
    exec env CHIMELY_E2E_DISPLAY=1 xvfb-run -a -s "-screen 0 $screen -noreset" bash "$0" "$@"
}
