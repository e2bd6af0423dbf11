#!/usr/bin/env bash
# demo-sim's bad input, one table (bad chip images, files that are no images, outputs that
# name an input or each other, control bytes, a summary that cannot be written): each is
# refused with its exit code and a clear message before any output is opened, and leaves
# the files as they were and no temporary. Then the chip image takes the other options as
# the native firmware does, with the same outcome.
# Arguments: demo-sim, the chip image, a scratch folder.
set -u
sim="$1" elf="$2" artifacts="$3"
fail=0
[ -f "$elf" ] || { echo "FAIL: no chip image at $elf (the target build makes it)"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Copies of the image with the third program header's segment (.data, loaded into flash)
# moved, by its load and run addresses, or made inconsistent.
python3 - "$elf" "$tmp" <<'PY' || { echo "FAIL: cannot make the bad images"; exit 1; }
import struct, sys
image, out = open(sys.argv[1], "rb").read(), sys.argv[2]
phoff, = struct.unpack_from("<I", image, 28)
phentsize, = struct.unpack_from("<H", image, 42)
first, data = phoff + phentsize, phoff + 2 * phentsize
kind, paddr, filesz, memsz = struct.unpack_from("<I8xIII", image, data)
flash, flash_end = 0x08000000, 0x08000000 + (1 << 20)
assert kind == 1 and 0 < filesz <= memsz and flash <= paddr < flash_end, "the third segment is not .data in flash"
code_paddr, = struct.unpack_from("<I", image, first + 12)
def copy(name, at=None, file_bytes=None, memory_bytes=None):
    b = bytearray(image)
    if at is not None:
        struct.pack_into("<II", b, data + 8, at, at)
    if file_bytes is not None:
        struct.pack_into("<II", b, data + 16, file_bytes, memory_bytes)
    open(out + "/" + name, "wb").write(b)
copy("sram.elf", at=0x20000000)
copy("zero.elf", at=0)
copy("peripheral.elf", at=0x40000000)
copy("straddle.elf", at=flash_end - filesz // 2)
copy("overlap.elf", at=code_paddr + 0x100)
copy("more-file.elf", file_bytes=filesz, memory_bytes=filesz - 1)
PY
cp "$elf" "$tmp/large.elf"
truncate -s $((64 * 1024 * 1024 + 1)) "$tmp/large.elf"
mkfifo "$tmp/pipe.elf"
mkdir "$tmp/frames" "$tmp/folder"
ln -s .. "$tmp/folder/up"
echo "keep me" >"$tmp/keep"
kept=(old.wav old.mp4 s.png frames/frame_000000.png copy.elf)
fixture() {  # the files each case must leave as they are, made afresh
    rm -rf "$tmp"/.[!.]* "$tmp"/new* "$tmp/frames"/.[!.]* "$tmp/link.wav" "$tmp/elf-link.png"
    for f in "${kept[@]}"; do cp "$tmp/keep" "$tmp/$f"; done
    cp "$elf" "$tmp/copy.elf"
    ln -s old.wav "$tmp/link.wav"
    ln -s copy.elf "$tmp/elf-link.png"
}
unchanged() {  # the file's name under $tmp
    if [ "$1" = copy.elf ]; then cmp -s "$elf" "$tmp/$1"; else cmp -s "$tmp/keep" "$tmp/$1"; fi
}

outputs="--wav $tmp/old.wav --video $tmp/old.mp4 --still 0.01:$tmp/s.png --png $tmp/frames --seconds 0.05"
while IFS='|' read -r what want word stdout args; do
    fixture
    eval "set -- $args"
    if [ "$stdout" = - ]; then
        out=$(timeout 60 "$sim" "$@" 2>&1)
    else
        out=$(timeout 60 "$sim" "$@" 2>&1 >"$stdout")
    fi
    code=$?
    [ "$code" = "$want" ] || { echo "FAIL: $what: exit $code, wanted $want"; echo "$out"; fail=1; }
    [[ $out == *"$word"* ]] || { echo "FAIL: $what: the output lacks '$word':"; echo "$out"; fail=1; }
    ! LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' <<<"$out" || { echo "FAIL: $what: a raw control byte"; fail=1; }
    for f in "${kept[@]}"; do unchanged "$f" || { echo "FAIL: $what: $f was changed"; fail=1; }; done
    [ -L "$tmp/link.wav" ] && [ -L "$tmp/elf-link.png" ] || { echo "FAIL: $what: a link was replaced"; fail=1; }
    left=$(find "$tmp" -name '.*' -o -name 'new*')
    [ -z "$left" ] || { echo "FAIL: $what: left behind: $left"; fail=1; }
done <<CASES
no value|2|--elf needs a value|-|--elf
missing file|2|--elf: cannot open /nonexistent/demo.elf|-|--elf /nonexistent/demo.elf
not an ELF file|2|not an ELF file|-|--elf $0
given twice|2|give --elf once|-|--elf $elf --elf $elf
segment in SRAM|2|segment 2 loads at 0x20000000 to 0x20000087, outside flash|-|$outputs --elf $tmp/sram.elf
segment at 0|2|outside flash|-|$outputs --elf $tmp/zero.elf
segment in peripheral space|2|outside flash|-|$outputs --elf $tmp/peripheral.elf
segment over the end of flash|2|outside flash (0x08000000 to 0x080FFFFF)|-|$outputs --elf $tmp/straddle.elf
overlapping segments|2|overlaps the one at 0x08000000|-|$outputs --elf $tmp/overlap.elf
more bytes in the file than in memory|2|more bytes in the file than in memory|-|$outputs --elf $tmp/more-file.elf
a folder|2|not a regular file|-|$outputs --elf $tmp/folder
a device without end|2|/dev/zero: not a regular file|-|$outputs --elf /dev/zero
a named pipe|2|not a regular file|-|$outputs --elf $tmp/pipe.elf
a file past the size cap|2|larger than 64 MB|-|$outputs --elf $tmp/large.elf
WAV over the image|2|--wav $tmp/copy.elf names the same file as --elf $tmp/copy.elf|-|--elf $tmp/copy.elf --wav $tmp/copy.elf --seconds 0.05
still over the image by a link|2|names the same file as --elf|-|--elf $tmp/copy.elf --still 0.01:$tmp/elf-link.png --seconds 0.05
still over the WAV by a link|2|--still 0.01:$tmp/link.wav names the same file as --wav $tmp/old.wav|-|--wav $tmp/old.wav --still 0.01:$tmp/link.wav --seconds 0.05
video over the WAV by a link|2|names the same file|-|--wav $tmp/link.wav --video $tmp/old.wav --seconds 0.05
new files through a folder link|2|names the same file|-|--wav $tmp/new.wav --still 0.01:$tmp/folder/up/new.wav --seconds 0.05
still over a frame of --png|2|names a frame that --png $tmp/frames writes|-|--png $tmp/frames --still 0.01:$tmp/folder/up/frames/frame_000000.png --seconds 0.05
control bytes in typed text|2|no key for character U+001B ('\x1b')|-|--keys \$'0.1:\x1b]0;x\x07'
control bytes in an argument|2|unknown argument '--\x1b[31m\x07'|-|\$'--\x1b[31m\x07'
control bytes in a file name|2|cannot write '$tmp/none/\x1b]0;x\x07.wav'|-|--wav \$'$tmp/none/\x1b]0;x\x07.wav'
the summary to a full device|1|cannot write the summary to standard output: No space left on device|/dev/full|--seconds 0.05
/dev/null for two outputs|0|wrote the picture at 0.0|-|--wav /dev/null --still 0.01:/dev/null --seconds 0.05
CASES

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
dir="$artifacts/runner_input"
rm -rf "$dir"
mkdir -p "$dir"
out=$("$sim" --elf "$elf" --seconds 0.5 --keys 0.1:ab --png "$dir/png" --png-stride 10 --wav "$dir/run.wav" \
      --still 0.4:"$dir/still.png" --timing 2>&1) || { echo "FAIL: a run with the outputs: $out"; fail=1; }
[[ $out == *"timing: line 53"*"clocks"* ]] || { echo "FAIL: no timing line: $out"; fail=1; }
[ -f "$dir/run.wav" ] && [ -f "$dir/still.png" ] && [ -n "$(ls "$dir/png")" ] ||
    { echo "FAIL: the outputs are missing: $(ls -R "$dir")"; fail=1; }
exit $fail
