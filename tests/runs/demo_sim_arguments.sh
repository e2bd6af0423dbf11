#!/usr/bin/env bash
# demo-sim: bad arguments are refused with exit code 2; good ones run for the time asked.
set -u
sim="$1"
. "$(dirname "$0")/lib/expect_exit.sh"
expect 2 "unknown option" --bogus
expect 2 "missing value" --frames
expect 2 "not a number" --frames ten
expect 2 "negative" --seconds -1
expect 2 "fraction of a frame" --frames 1.5
expect 2 "both durations" --frames 2 --seconds 1
expect 0 "help" --help
expect 0 "two frames" --frames 2

out=$("$sim" --seconds 0.25 2>&1)
echo "$out" | grep -q "ran 0.250 s of simulated time; system clock 168 MHz" || { echo "FAIL: crystal run: $out"; fail=1; }
out=$("$sim" --frames 3 --no-crystal 2>&1)
echo "$out" | grep -q "system clock 16 MHz" || { echo "FAIL: run without crystal: $out"; fail=1; }
[ $fail = 0 ] && echo "demo-sim arguments: all cases passed"
exit $fail
