#!/bin/bash
# The SDL presenter on a virtual X server (-noreset: see tests/e2e/CMakeLists.txt). Exit 77
# (skipped) where xvfb-run is missing.
if ! command -v xvfb-run >/dev/null; then
    echo "xvfb-run is not installed: SDL smoke test skipped"
    exit 77
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" env -u WAYLAND_DISPLAY CHIMELY_VIDEO=sdl "$1"
