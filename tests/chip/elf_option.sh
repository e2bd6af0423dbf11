#!/usr/bin/env bash
# demo-sim --elf: a bad image is refused with exit code 2 before anything runs, and the chip
# image takes the other options as the native firmware does, with the same outcome.
# Arguments: demo-sim, the chip image, a scratch folder.
set -u
sim="$1" elf="$2" artifacts="$3"
. "$(dirname "$0")/../runs/lib/expect_exit.sh"
[ -f "$elf" ] || { echo "FAIL: no chip image at $elf (the target build makes it)"; exit 1; }
expect_says() {  # code, description, message part, arguments
    local part="$3"
    expect "$1" "$2" "${@:4}"
    [[ $out == *"$part"* ]] || { echo "FAIL: $2: the output lacks '$part':"; echo "$out"; fail=1; }
}
expect_says 2 "no value" "--elf needs a value" --elf
expect_says 2 "missing file" "--elf: cannot open /nonexistent/demo.elf" --elf /nonexistent/demo.elf
expect_says 2 "not an ELF file" "not an ELF file" --elf "$0"
expect_says 2 "given twice" "give --elf once" --elf "$elf" --elf "$elf"

# The same line of the summary from the chip image and from the native firmware.
same_line() {  # description, pattern, arguments
    local what="$1" pattern="$2"
    shift 2
    local chip native
    chip=$("$sim" --elf "$elf" "$@" 2>&1 | grep -o "$pattern")
    native=$("$sim" "$@" 2>&1 | grep -o "$pattern")
    if [ -z "$chip" ] || [ "$chip" != "$native" ]; then
        echo "FAIL: $what: chip image '$chip', native '$native'"
        fail=1
    fi
}
# (The sound's frame count differs by the few the chip's longer start-up leaves out.)
same_line "the crystal's fall-back" "system clock .*" --seconds 0.1 --no-crystal
same_line "no codec: the firmware stops in the bus timeout" "monitor saw [0-9]* frames" --seconds 0.2 --no-codec
same_line "a codec register reading back wrong" "monitor saw [0-9]* frames" --seconds 0.2 --codec-bad-register 0x02
same_line "the button" "button: .*" --seconds 0.8 --button-at 0.3:2
same_line "the LEDs" "LEDs: .*" --seconds 0.3

# Pictures, sound and keys with the chip image.
dir="$artifacts/elf_option"
rm -rf "$dir"
mkdir -p "$dir"
out=$("$sim" --elf "$elf" --seconds 0.5 --keys 0.1:ab --png "$dir/png" --png-stride 10 --wav "$dir/run.wav" \
      --still 0.4:"$dir/still.png" --timing 2>&1) || { echo "FAIL: a run with the outputs: $out"; fail=1; }
[[ $out == *"timing: line 53"*"clocks"* ]] || { echo "FAIL: no timing line: $out"; fail=1; }
[ -f "$dir/run.wav" ] && [ -f "$dir/still.png" ] && [ -n "$(ls "$dir/png")" ] ||
    { echo "FAIL: the outputs are missing: $(ls -R "$dir")"; fail=1; }
exit $fail
