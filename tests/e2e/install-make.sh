#!/bin/bash
# install-make.sh SOURCE BUILD own|other-user: `make install` and `make uninstall` as a user types
# them, on this build.
#  own: the README's line for one user, typed into sh with a fresh $HOME, installs under
#    $HOME/.local and $HOME/.config/autostart, and `make uninstall` takes every file and the
#    folders named after the program. A PREFIX or AUTOSTARTDIR that is relative or starts with ~
#    is refused before anything is written; an install that fails part-way leaves the list of
#    what it wrote, and `make uninstall` removes it.
#  other-user: after root's install, another user's `make uninstall` says in one line whose it
#    is and touches nothing. It needs root to become another user (status 77 otherwise).
set -euo pipefail
SOURCE=$(cd "$1" && pwd)
BUILD=$(cd "$2" && pwd)
MODE=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
if [ "$MODE" = other-user ] && [ "$(id -u)" != 0 ]; then
    echo "another user's make uninstall: only root can run it as another user here"
    exit 77
fi
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
# The make typed here runs on the build as it is, never configuring or building it again (the
# suite runs from it), and keeps its list of installed files apart from the build's own.
mkdir "$T/bin"
printf '#!/bin/sh\nexec %s -o build "$@"\n' "$(command -v make)" > "$T/bin/make"
chmod 755 "$T" "$T/bin" "$T/bin/make"
unset DESTDIR PREFIX AUTOSTARTDIR CHIMELY_ROOT MAKEFLAGS MAKELEVEL XDG_DATA_HOME
export PATH="$T/bin:$PATH" BUILD INSTALLED_LIST="$T/installed.txt" HOME="$T/home"
mkdir "$HOME"
cd "$SOURCE"
# nothing_under FOLDER: no file there, only folders.
nothing_under() { [ -z "$(find "$1" ! -type d)" ]; }

if [ "$MODE" = other-user ]; then
    make install PREFIX="$T/prefix" AUTOSTARTDIR="$T/autostart" > "$T/install.log" 2>&1 ||
        fail "root's make install: $(tail -n 5 "$T/install.log")"
    count=$(find "$T/prefix" "$T/autostart" ! -type d | wc -l)
    status=0
    setpriv --reuid=nobody --regid=nogroup --clear-groups make uninstall > "$T/out" 2> "$T/err" || status=$?
    [ "$status" != 0 ] || fail "another user's make uninstall ended with 0"
    said=$(grep -v '^make: \*\*\*' "$T/err" || true)
    [ "$(echo "$said" | wc -l)" = 1 ] || fail "another user's make uninstall said: $(cat "$T/err")"
    [[ $said == "Cannot remove $T/"*" as nobody: run make uninstall as root, who installed Chimely there"* ]] ||
        fail "another user's make uninstall said: $said"
    [ "$(find "$T/prefix" "$T/autostart" ! -type d | wc -l)" = "$count" ] || fail "another user's make uninstall removed files"
    make uninstall > "$T/out" 2>&1 || fail "root's make uninstall: $(cat "$T/out")"
    nothing_under "$T/prefix" && nothing_under "$T/autostart" || fail "left after root's make uninstall"
    echo PASS
    exit 0
fi

# Refused, with nothing written: a ~ that sh left as it is, and a relative folder. (The other
# folder of each lies in $T/work, so that a make that takes them writes nowhere else.)
mkdir "$T/work"
for settings in "PREFIX=~/.local AUTOSTARTDIR=$T/work/autostart" "PREFIX=$T/work/prefix AUTOSTARTDIR=~/.config/autostart" \
                "PREFIX=.local AUTOSTARTDIR=$T/work/autostart"; do
    refused=$(echo "$settings" | grep -o '[A-Z]*=[~.][^ ]*')
    status=0
    (cd "$T/work" && sh -c "make -f '$SOURCE/Makefile' install $settings") > "$T/out" 2>&1 || status=$?
    [ "$status" != 0 ] || fail "make install $settings ended with 0"
    grep -qF "$refused is not an absolute path" "$T/out" || fail "make install $settings said: $(cat "$T/out")"
    [ -z "$(find "$T/work" "$HOME" -mindepth 1)" ] && [ ! -e "$INSTALLED_LIST" ] || fail "make install $settings wrote something"
done

# The README's line, typed into sh (dash on Debian), where ~ after PREFIX= stays as it is.
line=$(sed -n 's/^ *\(make install PREFIX=.*\)$/\1/p' "$SOURCE/README.md")
[ "$(echo "$line" | wc -l)" = 1 ] && [ -n "$line" ] || fail "the README's per-user line: $line"
sh -c "$line" > "$T/install.log" 2>&1 || fail "the README's line under sh: $(tail -n 5 "$T/install.log")"
for file in .local/bin/chimely .local/share/doc/chimely/copyright .config/autostart/chimely-wake-up.desktop; do
    [ -f "$HOME/$file" ] || fail "the README's line did not install $file"
done
# The list written as the files went agrees with cmake's own manifest of a whole install.
cmp -s <(sort "$INSTALLED_LIST") <(sort "$BUILD/install_manifest.txt") || fail "the list of installed files is not the manifest"
sh -c 'make uninstall' > "$T/out" 2>&1 || fail "make uninstall: $(cat "$T/out")"
grep -qx "Removed $(grep -c '' "$INSTALLED_LIST") installed files." "$T/out" || fail "make uninstall said: $(cat "$T/out")"
nothing_under "$HOME" || fail "left after make uninstall: $(find "$HOME" ! -type d)"
for folder in .local/lib/chimely .local/share/doc/chimely; do
    [ ! -e "$HOME/$folder" ] || fail "make uninstall left the folder $folder"
done

# An install that fails part-way (its autostart folder cannot be made) still lists what it wrote.
rm "$INSTALLED_LIST"
touch "$T/blocked"
status=0
sh -c 'make install PREFIX="$HOME/.local" AUTOSTARTDIR="$0/autostart"' "$T/blocked" > "$T/install.log" 2>&1 || status=$?
[ "$status" != 0 ] || fail "an install into a blocked autostart folder ended with 0"
[ "$(find "$HOME" ! -type d | wc -l)" -gt 100 ] || fail "the install did not get far: $(tail -n 5 "$T/install.log")"
sh -c 'make uninstall' > "$T/out" 2>&1 || fail "make uninstall after a failed install: $(cat "$T/out")"
nothing_under "$HOME" || fail "left after a failed install's removal: $(find "$HOME" ! -type d | head -n 5)"
[ ! -e "$HOME/.local/lib/chimely" ] || fail "the failed install's lib/chimely is left"
echo PASS
