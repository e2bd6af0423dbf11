#!/usr/bin/env bash
# demo-sim: the sound options are checked, and --wav writes a WAV file of the run.
set -u
sim="$1"
artifacts="$2"
. "$(dirname "$0")/lib/expect_exit.sh"
expect 2 "wav without a file" --wav
expect 2 "wav into a missing folder" --wav /nonexistent-folder/x.wav
expect 2 "bad register" --codec-bad-register 0x35
expect 2 "register not a number" --codec-bad-register volume
expect 2 "negative register" --codec-bad-register -1
expect 2 "wav into a folder" --wav "$artifacts"
expect 0 "missing codec" --frames 2 --no-codec
expect 0 "register in hex" --frames 2 --codec-bad-register 0x20
# Decimal or 0x hex, never octal: 060 is 60 (too large), 09 is 9, 052 is 52 = 0x34.
expect 2 "060 is decimal 60" --codec-bad-register 060
expect 0 "09 is decimal 9" --frames 1 --codec-bad-register 09
expect 0 "052 is decimal 52" --frames 1 --codec-bad-register 052
expect 2 "53" --codec-bad-register 53
expect 2 "hex without digits" --codec-bad-register 0x
expect 2 "octal prefix" --codec-bad-register 0o12
expect 2 "sign" --codec-bad-register +5
expect 2 "space" --codec-bad-register " 5"
expect 0 "last register in upper-case hex" --frames 1 --codec-bad-register 0X34
help=$("$sim" --help)
[[ $help == *"decimal (0 to 52)"*"hex with 0x (0x00 to 0x34)"* ]] || { echo "FAIL: --help does not say how REG is read"; fail=1; }

wav="$artifacts/demo_sim_options.wav"
rm -f "$wav"
out=$("$sim" --frames 2 --wav "$wav" 2>&1) || { echo "FAIL: run with --wav: $out"; fail=1; }
echo "$out" | grep -q "wrote [0-9]* frames of sound to $wav" || { echo "FAIL: no report of the WAV: $out"; fail=1; }
if [ -f "$wav" ]; then
    head=$(head -c 4 "$wav")
    [ "$head" = "RIFF" ] || { echo "FAIL: $wav is not a RIFF file"; fail=1; }
    rate=$(od -An -t u4 -j 24 -N 4 "$wav" | tr -d ' ')
    [ "$rate" = "34555" ] || { echo "FAIL: WAV rate $rate"; fail=1; }
else
    echo "FAIL: $wav not written"
    fail=1
fi
[ $fail = 0 ] && echo "demo-sim sound options: all cases passed"
exit $fail
