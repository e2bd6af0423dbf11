#!/usr/bin/env bash
# demo-sim's picture and timing options: bad values are refused with exit code 2.
set -u
sim="$1"
artifacts="$2"
. "$(dirname "$0")/lib/expect_exit.sh"
expect 2 "stride without --png" --png-stride 2
expect 2 "stride zero" --png "$artifacts/run_png" --png-stride 0
expect 2 "stride not a number" --png "$artifacts/run_png" --png-stride x
expect 2 "stride a fraction" --png "$artifacts/run_png" --png-stride 1.5
expect 2 "png without a directory" --png
expect 2 "directory that cannot be made" --png /proc/no-such-dir/pictures --frames 1
out=$("$sim" --frames 2 --timing 2>&1) || { echo "FAIL: timing run: $out"; fail=1; }
echo "$out" | grep -q "^demo-sim: timing: " || { echo "FAIL: no timing line: $out"; fail=1; }
rm -rf "$artifacts/run_png"
out=$("$sim" --frames 2 --png "$artifacts/run_png" --png-stride 3 2>&1) || { echo "FAIL: png run: $out"; fail=1; }
[ -d "$artifacts/run_png" ] || { echo "FAIL: the picture directory was not made"; fail=1; }
echo "$out" | grep -q "pictures written to $artifacts/run_png" || { echo "FAIL: no picture count: $out"; fail=1; }
[ $fail = 0 ] && echo "demo-sim video options: all cases passed"
exit $fail
