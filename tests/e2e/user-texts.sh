#!/bin/bash
# user-texts.sh SOURCE: what the user is told beside the programs. `make test` follows ctest's list
# of skipped tests with each one's reason; chimely(1) names every exit status and every settings
# or alarm file that the program defines.
set -euo pipefail
SOURCE=$(cd "$1" && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The reasons of skipped tests, from ctest's results of a small project.
cat > "$T/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.16)
project(skips NONE)
enable_testing()
add_test(NAME slow COMMAND sh -c "echo starting; echo 'five minutes long: set SLOW=1 to run it'; exit 77")
add_test(NAME quiet COMMAND sh -c "exit 77")
add_test(NAME runs COMMAND sh -c "echo ran")
set_tests_properties(slow quiet PROPERTIES SKIP_RETURN_CODE 77)
EOF
cmake -S "$T" -B "$T/build" > /dev/null
(cd "$T/build" && ctest --output-junit results.xml > /dev/null)
python3 "$SOURCE/tools/skipped-tests.py" "$T/build/results.xml" > "$T/told"
[ "$(cat "$T/told")" = "Skipped, and why:
    slow: five minutes long: set SLOW=1 to run it
    quiet: no reason given" ] || fail "skipped tests told: $(cat "$T/told")"

# chimely(1) against the code.
page=$SOURCE/install/man/chimely.1
statuses=$(sed -n 's/.*constexpr int [a-z_]*exit_code = \([0-9]*\);.*/\1/p' "$SOURCE/app/main/main.cpp" \
           "$SOURCE/base/include/base/Log.h")
[ -n "$statuses" ] || fail "no exit status found in the code"
for status in $statuses; do
    sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' "$page" | grep -qx "\.B $status" || fail "chimely(1) does not name exit status $status"
done
files=$(grep -ho 'L"%app_path%/[A-Za-z]*\.ini"' "$SOURCE"/app/src/*.cpp | sed 's#.*/\(.*\)"#\1#' | sort -u)
[ -n "$files" ] || fail "no file of the program found in the code"
for file in $files; do
    grep -qx "\.I ROOT/Program Files/Chimely/$file" "$page" || fail "chimely(1) does not name $file"
done
echo PASS
