#!/usr/bin/env bash
# demo-sim --button-at: presses within the run are made and shown in the summary with the
# LEDs; bad values end with a message and exit code 2.
set -u
sim="$1"
. "$(dirname "$0")/lib/expect_exit.sh"
# expect with a part of the message: code, description, message part, arguments.
expect_says() {
    local part="$3"
    expect "$1" "$2" "${@:4}"
    [[ $out == *"$part"* ]] || { echo "FAIL: $2: the output lacks '$part':"; echo "$out"; fail=1; }
}
expect_says 2 "not a number" "bad time for --button-at: 'soon'" --seconds 1 --button-at soon
expect_says 2 "negative" "not the negative '-1'" --seconds 1 --button-at -1
expect_says 2 "an exponent" "bad time for --button-at: '1e-1'" --seconds 1 --button-at 1e-1
expect_says 2 "no value" "--button-at needs a value" --button-at
expect_says 2 "past the end" "--button-at 1 s is past the end of the run (1 s)" --seconds 1 --button-at 1
expect_says 2 "past the default end" "past the end of the run (141" --button-at 150
# A press lasts 0.1 s; the next must start after it.
expect_says 2 "overlapping" "--button-at 0.35 s overlaps the press at 0.3 s, which lasts until 0.4 s" \
    --seconds 1 --button-at 0.3 --button-at 0.35
expect_says 2 "touching" "overlaps the press at 0.3 s" --seconds 1 --button-at 0.4 --button-at 0.3
expect_says 2 "bounce count not a number" "T:BOUNCES" --seconds 1 --button-at 0.5:x
expect_says 2 "bounce count negative" "T:BOUNCES" --seconds 1 --button-at 0.5:-2
expect_says 2 "bounce count too large" "from 0 to 1000" --seconds 1 --button-at 0.5:1001
# 1000 bounces hold the contact 1000.5 ms: a press 1 s later overlaps it.
expect_says 2 "long bouncing press" "lasts until 1.3005 s" --seconds 3 --button-at 0.3:1000 --button-at 1.3

# Two presses, the second bouncing twice: 1 + 3 rising edges on PA0.
expect_says 0 "two presses" "button: 2 presses, 4 rising edges on PA0, released" \
    --seconds 0.6 --button-at 0.4:2 --button-at 0.1
[[ $out == *"demo-sim: LEDs: LED3 orange "*", LED4 green "*", LED5 red "*", LED6 blue "* ]] ||
    { echo "FAIL: no LED line: $out"; fail=1; }
expect_says 0 "held at the end" "1 presses, 1 rising edges on PA0, held at the end" --seconds 0.35 --button-at 0.3
# Presses are served between two frames: stopped in the codec's bus timeout, the firmware
# takes the press but never shows the test picture (whose video mode would start the signal).
expect_says 0 "press in the bus timeout" "button: 1 presses, 1 rising edges on PA0, released" \
    --seconds 3 --no-codec --button-at 1
[[ $out == *"the monitor saw 0 frames"* ]] || { echo "FAIL: the press in the bus timeout was served: $out"; fail=1; }
[ $fail = 0 ] && echo "demo-sim --button-at: all cases passed"
exit $fail
