#!/usr/bin/env bash
# The whole show from the chip image: it runs to its end with its sound and pictures equal
# to the native firmware's, but for the differences the chip itself explains: the audio
# ring's first lap plays the ring memory as it was (not cleared, so the RAM's power-up
# contents on the chip, zeros natively), the monitor's first frame shows the frame buffer
# before the first drawing, and the first picture line of a frame may be sampled one
# column off (it follows the vertical-sync handler's write of the line timer's counter,
# which lands a little later in the line on the chip). From the star scene on (about frame
# 2550) the chip's drawing of a frame takes up to a third of a frame, longer than the 130
# lines between the end of a picture and the start of the next: its timecode is drawn after
# the frame counter has ticked (one frame later than natively, where drawing takes no time)
# and its flip lands in the next picture, so those pictures are compared by their frame
# count only.
# Arguments: a demo-sim built without the sanitizers, the image, a scratch folder.
set -euo pipefail
sim="$1" elf="$2" scratch="$3/chip_show"
[ -x "$sim" ] || { echo "FAIL: no demo-sim at $sim (scripts/test builds it)"; exit 1; }
[ -f "$elf" ] || { echo "FAIL: no chip image at $elf (the target build makes it)"; exit 1; }
rm -rf "$scratch"
mkdir -p "$scratch"
stride=100
start=$(date +%s)
"$sim" --elf "$elf" --wav "$scratch/chip.wav" --png "$scratch/chip" --png-stride $stride > "$scratch/chip.txt"
echo "the chip image's show took $(( $(date +%s) - start )) s"
"$sim" --wav "$scratch/native.wav" --png "$scratch/native" --png-stride $stride > "$scratch/native.txt"
cat "$scratch/chip.txt"
# The system's Python, which has the picture library (scripts/setup installs it).
py=/usr/bin/python3
[ -x "$py" ] || py=python3
"$py" - "$scratch" <<'PY'
import os, sys, wave
from PIL import Image
scratch = sys.argv[1]
fail = False
def frames(path):
    w = wave.open(path)
    return w.readframes(w.getnframes()), w.getframerate()
(chip, rate), (native, _) = frames(scratch + '/chip.wav'), frames(scratch + '/native.wav')
first_lap = 4096 * 2  # bytes: the ring's 4096 16-bit values
common = min(len(chip), len(native))
if common < 140 * rate * 4:
    print('FAIL: the sound is too short:', len(chip), len(native)); fail = True
elif chip[first_lap:common] != native[first_lap:common]:
    at = next(i for i in range(first_lap, common) if chip[i] != native[i])
    print('FAIL: the sound differs from byte', at); fail = True
names = sorted(os.listdir(scratch + '/chip'))
if names != sorted(os.listdir(scratch + '/native')) or len(names) < 16:
    print('FAIL: the pictures differ in number:', len(names)); fail = True
star_scene = 2550  # the first monitor frame of the star scene
for name in [n for n in names[1:] if int(n[6:12]) < star_scene]:
    a = Image.open(scratch + '/chip/' + name).convert('RGB')
    b = Image.open(scratch + '/native/' + name).convert('RGB')
    w, h = a.size
    if a.crop((0, 1, w, h)).tobytes() != b.crop((0, 1, w, h)).tobytes():
        print('FAIL: picture', name, 'differs below its first line'); fail = True
    row_a, row_b = a.crop((0, 0, w, 1)).tobytes(), b.crop((0, 0, w, 1)).tobytes()
    if row_a != row_b and row_a[3:] != row_b[:-3] and row_a[:-3] != row_b[3:]:
        print('FAIL: picture', name, 'differs in its first line by more than a column'); fail = True
print('compared', len([n for n in names[1:] if int(n[6:12]) < star_scene]), 'pictures and', common // 4, 'frames of sound')
sys.exit(1 if fail else 0)
PY
