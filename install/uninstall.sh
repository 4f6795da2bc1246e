#!/bin/sh
# uninstall.sh LIST: removes what `make install` put there, as listed one path
# a line in LIST (build/installed.txt; paths may hold spaces), below $DESTDIR
# when the installation was staged there. Someone other than the installer is
# told so before anything is touched. The programs of an installation in place
# end first; the folders named after the program go once empty; the caches
# that the installation refreshed are refreshed again, or go when nothing they
# listed is left; each user's device root stays.
set -eu
manifest=$1
[ -f "$manifest" ] || { echo "nothing to uninstall: $manifest is missing (make install writes it)" >&2; exit 1; }
dest=${DESTDIR:-}
# listed: each listed path that is there, below $DESTDIR. The list's last line may lack its newline.
listed() {
    while IFS= read -r file || [ -n "$file" ]; do
        [ -n "$file" ] || continue
        file=$dest$file
        if [ -e "$file" ] || [ -L "$file" ]; then printf '%s\n' "$file"; fi
    done < "$manifest"
}
# A file goes only from a folder one may write in, as its installer could.
listed | while IFS= read -r file; do
    folder=${file%/*}
    [ -w "$folder" ] && continue
    owner=$(stat -c %U "$folder")
    how=
    [ "$owner" != root ] || how=" (su -c 'make uninstall', or sudo make uninstall)"
    echo "Cannot remove $file as $(id -un): run make uninstall as $owner, who installed Chimely there$how." >&2
    exit 1
done || exit 1
# The prefixes named by the list: more than one when an install that failed part-way added what it
# wrote to the list of an earlier one.
prefixes=$(sed -n 's#^\(.*\)/lib/chimely/.*#\1#p' "$manifest" | sort -u)
# each_prefix COMMAND: COMMAND with each prefix below $DESTDIR.
each_prefix() {
    printf '%s\n' "$prefixes" | while IFS= read -r prefix; do
        [ -z "$prefix" ] || "$1" "$dest$prefix"
    done
}
stop_running() {
    if [ -z "$dest" ] && [ -x "$1/lib/chimely/stop-running" ]; then "$1/lib/chimely/stop-running"; fi
}
each_prefix stop_running
listed | {
    removed=0
    while IFS= read -r file; do
        rm -f -- "$file"
        removed=$((removed + 1))
    done
    echo "Removed $removed installed files."
}
# holds FOLDER TEST...: whether a file under FOLDER passes find's TESTs.
holds() {
    folder=$1; shift
    [ -n "$(find "$folder" -type f "$@" 2>/dev/null | head -n 1)" ]
}
tidy() {
    for folder in "$1/lib/chimely" "$1/share/doc/chimely"; do
        [ ! -d "$folder" ] || find "$folder" -depth -type d -empty -delete
    done
    [ -d "$1/share" ] || return 0
    applications=$1/share/applications
    if ! holds "$applications" -name '*.desktop'; then
        rm -f "$applications/mimeinfo.cache"
    elif command -v update-desktop-database > /dev/null; then
        update-desktop-database -q "$applications" || true
    fi
    icons=$1/share/icons/hicolor
    if [ -f "$icons/icon-theme.cache" ]; then
        if ! holds "$icons" ! -name icon-theme.cache ! -name index.theme; then
            rm -f "$icons/icon-theme.cache"
        elif command -v gtk-update-icon-cache > /dev/null; then
            gtk-update-icon-cache -q -t -f "$icons" || true
        fi
    fi
}
each_prefix tidy
cat <<'TELL'
Each user's own device root stays: it holds their alarms, settings and voice
notes. A user who wants it gone deletes it:
    rm -r "${XDG_DATA_HOME:-$HOME/.local/share}/chimely"
(or the folder named by CHIMELY_ROOT, when they set it).
TELL
