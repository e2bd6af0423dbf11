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

# The default run: the show's 8313 frames after the first frame interrupt (within the first
# frame), and a second more. A time just inside is accepted (the run is refused later for
# the file given twice), one just past it is not.
end=$(awk 'BEGIN { printf "%.6f", ((8313 + 1) * 530 * 5338 + 168e6) / 168e6 }')
inside=$(awk -v e=$end 'BEGIN { printf "%.6f", e - 0.000001 }')
expect 2 "still inside the default run" --still "$inside:/tmp/x.png" --still "0:/tmp/x.png"
[[ $out == *"names the same file"* ]] || { echo "FAIL: $inside s is not inside the default run: $out"; fail=1; }
expect 2 "still past the default run" --still "$end:/tmp/x.png"
[[ $out == *"past the end of the run"* ]] || { echo "FAIL: $end s is inside the default run: $out"; fail=1; }

# Progress: on a terminal only, in place once per simulated second.
tty_out=$(timeout 120 script -qec "$sim --seconds 4 >/dev/null" /dev/null)
[[ $tty_out == *$'\r'"demo-sim: 3 of 4.0 s simulated"$'\r'"demo-sim: 4 of 4.0 s simulated"* ]] ||
    { echo "FAIL: no progress on a terminal: $tty_out"; fail=1; }
plain=$("$sim" --seconds 4 2>&1 >/dev/null)
[ -z "$plain" ] || { echo "FAIL: progress without a terminal: $plain"; fail=1; }
[ $fail = 0 ] && echo "demo-sim arguments: all cases passed"
exit $fail
