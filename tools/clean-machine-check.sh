#!/bin/bash
# clean-machine-check.sh [WORK]: what a new user meets on a clean Debian 12.
# Run by hand as root (debootstrap, unshare, Debian's mirror); it takes a while
# and is no part of `make test`.
#  1. A minimal Debian 12 (debootstrap minbase), with no sudo. As the README
#     says: root installs git and make; a user (ana) clones this repository's
#     HEAD and runs `make test`, which stops and names the apt-get line to run
#     as root; root runs that line; ana's `make test` then passes, and `make
#     run` starts headless, says so and ends on "close". Root's `make install`
#     in ana's clone installs a package it finds missing with apt-get itself;
#     the installed `chimely` without a display says it runs headless and ends
#     on `chimely close`; ana's `make deb` (lintian on the package) and second
#     `make test` run on a build that root installed from; root's `make
#     uninstall` must leave no file under /usr/local or /etc/xdg (listed by
#     find, not read back from the manifest), nor a folder named after the
#     program.
#  2. A second clean Debian 12: the package installed, `chimely` run under Xvfb
#     as root and as a new user (who registers an alarm, so that a wake-up
#     service runs), the package removed, then purged: nothing of it may run,
#     nor remain outside the users' data roots.
# WORK (default /var/tmp/chimely-clean-machine) keeps the chroots, the logs and
# debootstrap's download cache; MIRROR names the Debian mirror; a package named
# by DEB is checked without the first part.
set -euo pipefail
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
WORK=${1:-/var/tmp/chimely-clean-machine}
MIRROR=${MIRROR:-http://deb.debian.org/debian}
[ "$(id -u)" = 0 ] || { echo "run as root: it makes chroots" >&2; exit 2; }
for tool in debootstrap unshare git; do
    command -v "$tool" > /dev/null || { echo "$tool is missing" >&2; exit 2; }
done
mkdir -p "$WORK/cache"
began=$(date +%s)
step() { printf '\n== %s\n' "$*"; }

# Runs a bash script in a chroot, in mount and process namespaces of its own:
# whatever it leaves running ends with it, and no mount outlives it.
in_chroot() {
    unshare --mount --pid --fork --kill-child bash -c '
        set -e
        mount -t proc proc "$1/proc"; mount -t sysfs sys "$1/sys"; mount --rbind /dev "$1/dev"
        exec chroot "$1" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
            PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
            bash -euo pipefail -c "$2"' - "$1" "$2"
}

step "a clean Debian 12 (debootstrap minbase)"
rm -rf "$WORK/pristine" "$WORK/build" "$WORK/install"
debootstrap --variant=minbase --cache-dir="$WORK/cache" bookworm "$WORK/pristine" "$MIRROR" > "$WORK/debootstrap.log"
cp /etc/resolv.conf "$WORK/pristine/etc/resolv.conf"
cp -a "$WORK/pristine" "$WORK/build"
cp -a "$WORK/pristine" "$WORK/install"
echo "$(chroot "$WORK/pristine" dpkg-query -W | wc -l) packages; sudo: $(chroot "$WORK/pristine" sh -c 'command -v sudo || echo none')"
git -C "$SOURCE" bundle create "$WORK/build/srv/chimely.bundle" HEAD 2> /dev/null
chmod 644 "$WORK/build/srv/chimely.bundle"
echo "repository: $(git -C "$SOURCE" log -1 --format='%h %s' | cut -c1-72)"

if [ -z "${DEB:-}" ]; then
step "the README's set-up on it, by root and a user"
in_chroot "$WORK/build" "$(cat <<'SETUP'
# A login of ana's (her own PATH and home; the locale passed on).
user() { su -l -w LANG ana -c "$1"; }
installed() { dpkg-query -W -f='${db:Status-Abbrev}\n' | grep -c '^ii'; }
since() { echo "$(( $(date +%s) - $1 )) s"; }
running() {
    local dir
    for dir in /proc/[0-9]*; do [ "$(cat "$dir/comm" 2>/dev/null)" = "$1" ] && echo "${dir#/proc/}"; done; return 0
}
failed=

apt-get update -q > /dev/null
apt-get install -y -q git make > /root/git-make.log 2>&1
echo "as root, apt-get install git make: $(grep -c '^Setting up' /root/git-make.log) packages"
useradd -m -s /bin/bash ana
user 'git -c advice.detachedHead=false clone -q /srv/chimely.bundle chimely'
cd /home/ana/chimely

# No sudo here: make names the line to run as root, and stops.
status=0; user 'cd chimely && make test' > /root/make-test-0.log 2>&1 || status=$?
line=$(sed -n 's/^Debian packages are missing; as root, run: //p' /root/make-test-0.log)
if [ "$status" = 0 ] || [ -z "$line" ] || grep -q sudo /root/make-test-0.log; then
    cat /root/make-test-0.log; echo "FAIL: make test without sudo"; exit 1
fi
echo "as ana, make test stopped with status $status, naming the line for root:"
echo "    $(echo "$line" | cut -c1-60)... ($(echo "$line" | wc -w) words)"
before=$(installed); start=$(date +%s)
bash -c "$line" > /root/root-line.log 2>&1 || { tail -n 30 /root/root-line.log; echo "FAIL: the line for root"; exit 1; }
echo "as root, that line: $(( $(installed) - before )) packages in $(since "$start")"

# make test N: ana's make test, its time and counts; a failure is told and fails the check at the end.
make_test() {
    local start result
    start=$(date +%s)
    if user 'cd chimely && make test' > "/root/make-test-$1.log" 2>&1; then result=passed; else result=FAILED; fi
    echo "as ana, make test ($1) $result in $(since "$start"):"
    grep -E 'tests passed|tests failed|^\s+[0-9]+ - |Total Test time' "/root/make-test-$1.log" | sed 's/^/    /'
    [ "$result" = passed ] || { tail -n 60 "/root/make-test-$1.log"; failed="$failed make-test-$1"; }
}
make_test 1

# make run without a display says that it runs headless and how to end it.
user 'cd chimely && export CHIMELY_AUDIO=null
      make run > /tmp/make-run.log 2>&1 & run=$!
      for i in $(seq 300); do [ -e "build/device/Program Files/Chimely/alarms.ini" ] && break; sleep 0.2; done
      sleep 1; tools/run-device.sh build close
      timeout 30 tail --pid=$run -f /dev/null && wait $run' ||
    { cat /tmp/make-run.log; echo "FAIL: make run"; exit 1; }
grep -q 'runs headless' /tmp/make-run.log || { cat /tmp/make-run.log; echo "FAIL: make run said nothing"; exit 1; }
echo "as ana, make run: started, said \"$(grep -m1 'runs headless' /tmp/make-run.log)\", ended by close"

# Root installs from ana's build, as the README says; a package missing then is
# installed by apt-get itself, as no sudo is there.
find /usr/local /etc/xdg | sort > /root/before-install.txt
apt-get purge -y -q stress-ng > /dev/null 2>&1
start=$(date +%s)
make install > /root/make-install.log 2>&1 || { tail -n 30 /root/make-install.log; echo "FAIL: make install"; exit 1; }
grep -qx 'Installing missing packages: stress-ng' /root/make-install.log && command -v stress-ng > /dev/null ||
    { head -n 20 /root/make-install.log; echo "FAIL: make install as root did not install what was missing"; exit 1; }
rooted=$(find build -user 0 | wc -l)
echo "as root, make install in $(since "$start"): stress-ng (removed to see it) installed by apt-get; $(grep -c '' build/installed.txt) files; root-owned files left in ana's build: $rooted"
[ "$rooted" = 0 ] || failed="$failed root-owned-build"

# The installed chimely, as ana with no display.
user 'setsid chimely < /dev/null > /tmp/chimely.out 2> /tmp/chimely.err &'
for i in $(seq 600); do [ -e /home/ana/.local/share/chimely/windows/qevachimely.ini ] && break; sleep 0.2; done
[ -n "$(running Chimely)" ] || { cat /tmp/chimely.err; echo "FAIL: chimely did not start"; exit 1; }
user 'timeout 120 chimely close'
for i in $(seq 300); do [ -z "$(running Chimely)" ] && break; sleep 0.2; done
[ -z "$(running Chimely)" ] || { echo "FAIL: chimely did not end on close"; exit 1; }
grep -q 'runs headless' /tmp/chimely.err || { cat /tmp/chimely.err; echo "FAIL: chimely said nothing"; exit 1; }
echo "as ana, chimely with no display said:"; sed 's/^/    /' /tmp/chimely.err; echo "    and ended on chimely close"

user 'cd chimely && make deb' > /root/make-deb.log 2>&1 || { tail -n 30 /root/make-deb.log; echo "FAIL: make deb"; exit 1; }
cp build/chimely_*.deb /root/chimely.deb
echo "as ana, make deb: $(cd build && ls chimely_*.deb), $(stat -c %s /root/chimely.deb) bytes"
apt-get install -y -q lintian > /root/lintian-install.log 2>&1
user 'lintian --info chimely/build/chimely_*.deb' > /root/lintian.log 2>&1 || true
echo "lintian: $([ -s /root/lintian.log ] && echo || echo "no tags")"; sed 's/^/    /' /root/lintian.log
grep -q '^E:' /root/lintian.log && { echo "FAIL: lintian shows errors"; exit 1; }

# Tests and make deb install elsewhere from the same build in between: make uninstall still takes what root installed.
make_test 2

make uninstall > /root/make-uninstall.log 2>&1 || { cat /root/make-uninstall.log; echo "FAIL: make uninstall"; exit 1; }
find /usr/local /etc/xdg | sort > /root/after-uninstall.txt
left_files=$(comm -13 /root/before-install.txt /root/after-uninstall.txt | while IFS= read -r path; do [ -d "$path" ] || echo "$path"; done)
left_folders=$(comm -13 /root/before-install.txt /root/after-uninstall.txt | while IFS= read -r path; do [ ! -d "$path" ] || echo "$path"; done)
echo "as root, make uninstall: $(grep '^Removed' /root/make-uninstall.log)"
echo "  files left under /usr/local and /etc/xdg: ${left_files:-none}"
echo "  new folders left (empty): $(echo ${left_folders:-none})"
[ -z "$left_files" ] || failed="$failed uninstall"
! echo "$left_folders" | grep -q '/chimely$' || failed="$failed uninstall-folders"
[ -z "$failed" ] || { echo "FAIL:$failed"; exit 1; }
SETUP
)"
DEB=$WORK/build/root/chimely.deb
fi
cp "$DEB" "$WORK/install/root/chimely.deb"

step "the package on a second clean Debian 12"
in_chroot "$WORK/install" '
# What runs of the package: programs of its template, or of a root the wrappers filled from it.
ours() {
    local dir exe
    for dir in /proc/[0-9]*; do
        exe=$(readlink "$dir/exe" 2>/dev/null) || continue
        case "$exe" in /usr/lib/chimely/*|*/.local/share/chimely/*)
            echo "    $(stat -c %U "$dir") ${dir#/proc/} $exe" ;; esac
    done
}
# Files named after the package outside the data roots and the package manager.
leftovers() {
    find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /root/.local/share/chimely \
                    -o -path /home/mira/.local/share/chimely -o -path /var/lib/dpkg -o -path /var/cache/apt \
                    -o -path /var/log -o -path /root/chimely.deb \) -prune -o -iname "*chimely*" -print
}
apt-get update -q > /dev/null
apt-get install -y -q xvfb xauth > /root/xvfb-install.log 2>&1
before=$(dpkg-query -W | wc -l)
apt-get install -y -q /root/chimely.deb > /root/install.log 2>&1
echo "apt-get install ./chimely.deb: $(( $(dpkg-query -W | wc -l) - before )) packages"
dpkg -L chimely > /root/files.txt
echo "chimely --version: $(chimely --version); man pages: $(ls /usr/share/man/man1 | grep chimely | tr "\n" " ")"

Xvfb :5 -screen 0 800x600x24 -nolisten tcp > /dev/null 2>&1 &
sleep 1
export DISPLAY=:5 CHIMELY_AUDIO=null
# Chimely under the display, as root and as a new user, each with a screenshot on SIGUSR1.
shot() {
    for i in $(seq 100); do
        pid=$(ours | awk -v u="$1" "\$1 == u && /\/Chimely\$/ {print \$2}" | head -n 1)
        [ -n "$pid" ] && break; sleep 0.2
    done
    [ -n "$pid" ] || { echo "Chimely of $1 did not start"; exit 1; }
    sleep 3
    kill -USR1 "$pid"; sleep 1
    [ -s "$2" ] && echo "chimely of $1 runs under Xvfb: screenshot $(stat -c %s "$2") bytes" ||
        { echo "no screenshot of $1"; exit 1; }
}
CHIMELY_SCREENSHOT=/root/shot.png setsid chimely > /root/run.log 2>&1 &
shot root /root/shot.png
useradd -m mira
su mira -c "CHIMELY_SCREENSHOT=/home/mira/shot.png setsid chimely > /home/mira/run.log 2>&1 &"
shot mira /home/mira/shot.png
su mira -c "chimely-wake-up register \"\\\\Program Files\\\\Chimely\\\\Bellcue.exe\" \"$(date -d "+1 hour" "+%F %T")\""
sleep 1
echo "running:"; ours
echo "mira: $(su mira -c "chimely-wake-up status" | tr "\n" " ")"
echo "data roots: root $(du -sh /root/.local/share/chimely | cut -f1), mira $(du -sh /home/mira/.local/share/chimely | cut -f1)"

apt-get remove -y -q chimely > /root/remove.log 2>&1
echo "after apt-get remove chimely, running:"; running=$(ours); echo "${running:-    nothing}"
echo "left outside the data roots:"; left=$(leftovers); echo "${left:-    nothing}" | sed "s/^\//    \//"
apt-get purge -y -q chimely > /root/purge.log 2>&1
echo "after apt-get purge chimely, left outside the data roots:"; purged=$(leftovers); echo "${purged:-    nothing}"
while IFS= read -r file; do
    [ -d "$file" ] || [ ! -e "$file" ] || { echo "left: $file"; purged=yes; }
done < /root/files.txt
[ -z "$running" ] && [ -z "$purged" ] && echo "PASS" || { echo "FAIL"; exit 1; }
'
echo "clean-machine check: $(( ($(date +%s) - began + 30) / 60 )) min"
