#!/usr/bin/env bash
# The whole show from the chip image: it runs to its end with its sound and pictures equal
# to the native firmware's, but for the differences the chip itself explains: the audio
# ring's first lap plays the ring memory as it was (not cleared, so the RAM's power-up
# contents on the chip, zeros natively), the monitor's first frame shows the frame buffer
# before the first drawing, and the first picture line of a frame may be sampled one
# column off (it follows the vertical-sync handler's write of the line timer's counter,
# which lands a little later in the line on the chip). From the star scene on (about frame
# 2550) the chip's drawing of a frame takes up to a third of a frame, longer than the 130
# lines between the end of a picture and the start of the next, so there:
# - the flip lands in the next picture: its rows above the flip still show the drawing
#   before (the native picture of the frame before), the rows below the native picture of
#   the same frame;
# - the timecode is drawn after the frame counter has ticked, one frame later than
#   natively (where drawing takes no time): its rows are not compared;
# - the scroller's columns drawn after the tick take their sine wave from the next frame
#   count: such a column holds the same glyph column moved up or down;
# - the line's last pixel stays on a little longer (the pixel stream's end-of-line
#   interrupt clears the port later): columns right of the picture repeat its last pixel
#   where the native picture is black.
# The chip run writes every 100th picture, the native run every one; the native pictures
# not compared are removed afterwards.
# Arguments: a demo-sim built without the sanitizers, the image, a scratch folder.
set -euo pipefail
sim="$1" elf="$2" scratch="$3/chip_show"
[ -x "$sim" ] || { echo "FAIL: no demo-sim at $sim (the host build makes it)"; exit 1; }
[ -f "$elf" ] || { echo "FAIL: no chip image at $elf (the target build makes it)"; exit 1; }
rm -rf "$scratch"
mkdir -p "$scratch"
stride=100
start=$(date +%s)
# The native run beside the chip's: it ends well before it.
"$sim" --wav "$scratch/native.wav" --png "$scratch/native" > "$scratch/native.txt" &
native=$!
trap 'kill $native 2>/dev/null || true' EXIT
"$sim" --elf "$elf" --wav "$scratch/chip.wav" --png "$scratch/chip" --png-stride $stride > "$scratch/chip.txt"
echo "the chip image's show took $(( $(date +%s) - start )) s"
wait $native || { echo "FAIL: the native run failed"; exit 1; }
trap - EXIT
cat "$scratch/chip.txt"
# The system's Python, which has the picture library (scripts/setup installs it).
py=/usr/bin/python3
[ -x "$py" ] || py=python3
"$py" - "$scratch" $stride <<'PY'
import os, sys, wave
from PIL import Image
scratch, stride = sys.argv[1], int(sys.argv[2])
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

W, H = 328, 480  # the monitor's samples
BLACK = b'\0\0\0'
star_scene = 2550  # the first monitor frame of the star scene
# Picture row r shows frame buffer row r >> 1: the frame interrupt restarts the line timer
# and the line count at -35, the line interrupt of line k (count k - 35) arms that line's
# pixels from buffer row (k - 35) >> 1 (280x200 doubles its lines), and the monitor's row
# 0 is line 35. The timecode: the 8x16 font at buffer rows resy - 16 to resy - 1, 184 to
# 199, so picture rows 368 to 399.
timecode = range(368, 400)
# The scroller: glyph rows 1 to 15 of the 17-row font at buffer rows y + w - 2 + r, y = 130,
# its wave w = 30 sin(...) truncated, -30 to 30: buffer rows 99 to 173, picture rows 198 to
# 347. A frame moves the wave's phase by 1/15, a column's offset by at most 2 buffer rows.
scroller = range(198, 348)
moves = (-4, -2, 2, 4)
# Buffer column i starts 1213 + 13 i clocks after the line's sync (the pixel timer starts
# at the line timer's count 1200, 13 clocks a pixel); the monitor's window at 961, 13
# clocks a column: picture column i + 19, the last one 279 + 19.
last_column = 298

def load(path):
    return Image.open(path).convert('RGB').tobytes()
def px(p, x, y):
    o = (y * W + x) * 3
    return p[o:o + 3]
def row(p, y):
    return p[y * W * 3:(y + 1) * W * 3]
def first_line_ok(a, b):
    ra, rb = row(a, 0), row(b, 0)
    return ra == rb or ra[3:] == rb[:-3] or ra[:-3] == rb[3:]
def first_column(a, b, y):
    return next(x for x in range(W) if px(a, x, y) != px(b, x, y))
def held(c, r, x, y):
    return x > last_column and px(r, x, y) == BLACK and px(c, x, y) == px(c, x - 1, y)
def row_ok(c, r, y):
    return row(c, y) == row(r, y) or all(px(c, x, y) == px(r, x, y) or held(c, r, x, y) for x in range(W))
def unmoved(c, r, x, k):
    """The scroller's rows of column x that a move of its glyph by k rows does not explain:
    each pixel is unchanged, shows the glyph moved onto it, or the end of a glyph run moved
    off it (to y + k; what it uncovered is not known). A move shows the glyph on a pixel
    where it was not: without one, every changed pixel is left."""
    left, changed, onto = [], [], False
    for y in scroller:
        here, there = px(c, x, y), px(r, x, y)
        if here == there or held(c, r, x, y): continue
        changed.append(y)
        before = px(r, x, y - k) if y - k in scroller else BLACK
        if here == before != BLACK:
            onto = True
        elif not (y + k in scroller and there not in (BLACK, before) and px(c, x, y + k) == there):
            left.append(y)
    return left if onto else changed
def scroller_check(c, r):
    """The first column of the scroller's rows that no move explains and its first row that
    the best move leaves (or None), and whether a column moved."""
    moved = False
    for x in range(W):
        if all(px(c, x, y) == px(r, x, y) or held(c, r, x, y) for y in scroller): continue
        left = min((unmoved(c, r, x, k) for k in moves), key=len)
        if left: return (x, left[0]), moved
        moved = True
    return None, moved

chip_names = sorted(os.listdir(scratch + '/chip'))
native_names = sorted(os.listdir(scratch + '/native'))
if chip_names != native_names[::stride] or len(chip_names) < 16:
    print('FAIL: the pictures differ in number:', len(chip_names), 'from the chip,', len(native_names), 'native')
    sys.exit(1)
early = late = flipped = moved = 0
keep = set(chip_names)
for name in chip_names[1:]:
    n = int(name[6:12])
    c = load(scratch + '/chip/' + name)
    cur = load(scratch + '/native/' + name)
    if n < star_scene:
        early += 1
        bad = next((y for y in range(1, H) if row(c, y) != row(cur, y)), None)
        if bad is not None:
            print('FAIL: picture', name, 'differs in row', bad, 'from column', first_column(c, cur, bad)); fail = True
        if not first_line_ok(c, cur):
            print('FAIL: picture', name, 'differs in row 0 by more than a column'); fail = True
        continue
    late += 1
    keep.add('frame_%06d.png' % (n - 1))
    prev = load(scratch + '/native/frame_%06d.png' % (n - 1))
    def rows_ok(r):
        band, move = scroller_check(c, r)
        return [first_line_ok(c, r) if y == 0 else y in timecode or (band is None if y in scroller else row_ok(c, r, y))
                for y in range(H)], band, move
    (ok_cur, band_cur, move_cur), (ok_prev, _, move_prev) = rows_ok(cur), rows_ok(prev)
    # Rows above the flip from the frame before, the rest from the same frame.
    flip = next((y for y in range(H) if not ok_prev[y]), H)
    bad = next((y for y in range(flip, H) if not ok_cur[y]), None)
    if bad is None:
        flipped += any(not ok_cur[y] for y in range(flip))
        moved += move_prev if flip > scroller.start else move_cur
        continue
    fail = True
    if bad in scroller:
        print('FAIL: picture', name, 'differs in row %d column %d, in the scroller\'s rows by more than a moved'
              ' glyph' % band_cur[::-1])
    elif bad == 0:
        print('FAIL: picture', name, 'differs in row 0 by more than a column')
    else:
        print('FAIL: picture', name, 'differs in row', bad, 'from column', first_column(c, cur, bad))
print('compared', early, 'pictures before the star scene and', late, 'from it on, against the native pictures',
      'of the same frame and the one before, the timecode rows', timecode.start, 'to', timecode.stop - 1, 'aside')
print('of those,', flipped, 'show the frame before above the flip and', moved, 'have scroller columns moved')
print('compared', common // 4, 'frames of sound')
for name in native_names:
    if name not in keep: os.remove(scratch + '/native/' + name)
sys.exit(1 if fail else 0)
PY
