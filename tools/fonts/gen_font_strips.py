#!/usr/bin/python3
"""Makes the two proportional font strips, data/fonts/font_xenon2.c and
data/fonts/font_blazingStar.c, and (with --preview DIR) PNG pictures of them.

A strip is one picture of width x height pixel bytes (red bits 0-2, green 3-5, blue 6-7),
row by row, ending with one 0 byte. Row 0 marks with 255 the first column of every glyph;
glyph k has the code 33 + k and its width is the distance to the next marker. Each glyph's
marker column is background (0) in the glyph rows, so every glyph carries its own gap.

- Xenon (663 x 23): large capitals and digits drawn from DejaVu Sans Bold
  (/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf, package fonts-dejavu-core), filled
  with a chrome gradient and outlined; the glyph widths are fixed by the table below; the six
  rightmost columns are a white border.
- BlazingStar (505 x 17): 8-pixel-wide capitals, digits and punctuation from Terminus Font
  bold 8x14 (/usr/share/fonts/X11/misc/ter-u14b_iso-8859-1.pcf.gz, package xfonts-terminus),
  coloured with a fire gradient.

Debian packages the generator needs: python3, python3-pil, fonts-dejavu-core, xfonts-terminus.
It runs with the system's Python (/usr/bin/python3, where python3-pil lives); the output is
made with Pillow 9.4 and FreeType of Debian 12. The build does not run it.

Run from anywhere: /usr/bin/python3 tools/fonts/gen_font_strips.py [--out DIR] [--preview DIR]
(--out: where the two .c files go instead of data/fonts)
"""
import argparse
import gzip
import io
import os

from PIL import Image, ImageDraw, ImageFont, PcfFontFile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEJAVU_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
TERMINUS_BOLD_14 = "/usr/share/fonts/X11/misc/ter-u14b_iso-8859-1.pcf.gz"


def rgb_byte(r, g, b):
    """Pixel byte of channel levels r, g in 0..7 and b in 0..3."""
    return (r & 7) | ((g & 7) << 3) | ((b & 3) << 6)


def quantize(r, g, b):
    """Pixel byte nearest to the colour (r, g, b) with channels 0.0 .. 1.0."""
    def level(v, top):
        return max(0, min(top, int(v * top + 0.5)))
    return rgb_byte(level(r, 7), level(g, 7), level(b, 3))


def lerp(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def gradient(stops, t):
    """Colour at t (0..1) along a list of (position, colour) stops."""
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return lerp(c0, c1, 0.0 if p1 == p0 else (t - p0) / (p1 - p0))
    return stops[-1][1]


class Strip:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = bytearray(width * height)

    def set(self, x, y, value):
        self.pixels[x + y * self.width] = value

    def get(self, x, y):
        return self.pixels[x + y * self.width]

    def mark(self, offsets):
        for x in offsets:
            self.set(x, 0, 255)

    def data(self):
        return bytes(self.pixels) + b"\0"

    def preview(self, path, scale=3):
        image = Image.new("RGB", (self.width, self.height))
        image.putdata([((v & 7) * 255 // 7, ((v >> 3) & 7) * 255 // 7, (v >> 6) * 255 // 3)
                       for v in self.pixels])
        image.resize((self.width * scale, self.height * scale), Image.NEAREST).save(path)


def offsets_of(widths):
    offsets, x = [], 0
    for w in widths:
        offsets.append(x)
        x += w
    return offsets, x


# ---------------------------------------------------------------- Xenon

XENON_SIZE = (663, 23)


def xenon_widths():
    """Widths of codes 33 .. 96."""
    widths = {c: 2 for c in range(33, 97)}
    widths[46] = 8                                 # .
    widths[48] = 16                                # 0
    widths[49] = 14                                # 1
    widths.update({c: 16 for c in range(50, 58)})  # 2 .. 9
    widths[58] = 8                                 # :
    widths[60] = 17                                # <
    widths[62] = 17                                # >
    widths.update({c: 16 for c in range(65, 91)})  # A .. Z
    widths[73] = 8                                 # I
    widths[77] = 17                                # M
    widths[87] = 17                                # W
    widths[91] = 3                                 # [ (empty)
    widths.update({c: 1 for c in range(92, 97)})   # the white border
    return [widths[c] for c in range(33, 97)]


XENON_DRAWN = "0123456789.:<>ABCDEFGHIJKLMNOPQRSTUVWXYZ"
# Body rows of a capital (an outline row above and below); the strip's rows 1 .. 21 are drawn.
XENON_TOP, XENON_BASE = 2, 20
# The thin arrows are drawn heavier, to stand beside the capitals.
XENON_STROKE = {"<": 2 * 8, ">": 2 * 8}
XENON_LAST = 21  # the last row drawn: nothing lands below it
# Chrome: a light sky over a dark horizon, then warm ground brightening to the baseline.
XENON_STOPS = [(0.00, (1.0, 1.0, 1.0)), (0.20, (0.70, 0.90, 1.0)), (0.47, (0.15, 0.35, 1.0)),
               (0.50, (0.45, 0.10, 0.0)), (0.62, (0.85, 0.35, 0.0)), (1.00, (1.0, 1.0, 0.35))]
XENON_OUTLINE = rgb_byte(1, 0, 1)
SUPER = 8  # supersampling of the outline drawing


def xenon_masks(font, cap_top, baseline):
    """Ink coverage of each drawn glyph, cut to the band from cap top to baseline."""
    masks = {}
    for ch in XENON_DRAWN:
        right = font.getbbox(ch)[2]
        image = Image.new("L", (right + 4, baseline + 4 * SUPER), 0)
        ImageDraw.Draw(image).text((0, 0), ch, font=font, fill=255,
                                   stroke_width=XENON_STROKE.get(ch, 0), stroke_fill=255)
        box = image.getbbox()
        # A tail below the baseline (J, Q) is kept: such a glyph is fitted whole into the band.
        masks[ch] = image.crop((box[0], cap_top, box[2], max(baseline, box[3])))
    return masks


def make_xenon():
    width, height = XENON_SIZE
    strip = Strip(width, height)
    widths = xenon_widths()
    offsets, end = offsets_of(widths)
    assert end == width - 1 and len(offsets) == 64
    strip.mark(offsets + [end])

    body_rows = XENON_BASE - XENON_TOP + 1
    font = ImageFont.truetype(DEJAVU_BOLD, 40 * SUPER)
    h_box = font.getbbox("H")
    cap_top, baseline = h_box[1], h_box[3]
    masks = xenon_masks(font, cap_top, baseline)
    scale = body_rows / float(baseline - cap_top)

    for k, code in enumerate(range(33, 97)):
        ch = chr(code)
        if ch not in masks:
            continue
        mask = masks[ch]
        avail = widths[k] - 3  # the gap column and an outline column on each side
        w = max(1, min(avail, int(round(mask.width * scale))))
        h = max(1, min(body_rows, int(round(mask.height * scale))))
        small = mask.resize((w, h), Image.BOX)
        x0 = offsets[k] + 2 + (avail - w) // 2
        body = set()
        for y in range(h):
            for x in range(w):
                if small.getpixel((x, y)) >= 110:
                    body.add((x0 + x, XENON_TOP + y))
        for (x, y) in body:
            t = (y - XENON_TOP) / float(body_rows - 1)
            colour = gradient(XENON_STOPS, t)
            # A bevel: lit from the top left, shaded to the bottom right.
            if (x - 1, y) not in body or (x, y - 1) not in body:
                colour = lerp(colour, (1.0, 1.0, 1.0), 0.45)
            elif (x + 1, y) not in body or (x, y + 1) not in body:
                colour = lerp(colour, (0.0, 0.0, 0.2), 0.45)
            value = quantize(*colour)
            strip.set(x, y, value if value else XENON_OUTLINE)
        for (x, y) in body:
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    p = (x + dx, y + dy)
                    if p not in body and p[1] <= XENON_LAST and strip.get(*p) == 0:
                        strip.set(p[0], p[1], XENON_OUTLINE)

    for x in range(width - 6, width):  # white border
        for y in range(height):
            strip.set(x, y, 255)
    return strip


# ---------------------------------------------------------------- BlazingStar

BLAZING_SIZE = (505, 17)
# Terminus glyphs that fill all eight columns, redrawn in seven (rows 2 .. 11 of the cell).
BLAZING_REDRAWN = {
    "T": ["#######", "#######", "...#...", "...#...", "...#...", "...#...", "...#...", "...#...",
          "...#...", "...#..."],
    "Y": ["##...##", "##...##", ".##.##.", ".##.##.", "..###..", "...#...", "...#...", "...#...",
          "...#...", "...#..."],
    "%": [".#...##", "#.#.##.", ".#..##.", "...##..", "...##..", "..##...", "..##...", ".##..#.",
          ".##.#.#", "##...#."],
}
# Fire: white-hot at the top of the capitals, through yellow and orange to a red base.
BLAZING_STOPS = [(0.00, (1.0, 1.0, 0.8)), (0.25, (1.0, 0.95, 0.2)), (0.55, (1.0, 0.55, 0.0)),
                 (0.85, (0.95, 0.15, 0.0)), (1.00, (0.75, 0.0, 0.35))]


def terminus_glyphs():
    font = PcfFontFile.PcfFontFile(io.BytesIO(gzip.open(TERMINUS_BOLD_14).read()))
    glyphs = {}
    for code in range(33, 96):
        image = font.glyph[code][3]
        rows = ["".join("#" if image.getpixel((x, y)) else "." for x in range(image.width))
                for y in range(image.height)]
        ch = chr(code)
        if ch in BLAZING_REDRAWN:
            rows = ["." * 8] * 2 + [r + "." for r in BLAZING_REDRAWN[ch]] + ["." * 8] * 2
        assert all(r[7] == "." for r in rows), ch
        glyphs[code] = [r[:7] for r in rows]
    return glyphs


def make_blazing_star():
    width, height = BLAZING_SIZE
    strip = Strip(width, height)
    offsets = [8 * k for k in range(63)]
    strip.mark(offsets)
    glyphs = terminus_glyphs()
    # Cell row r of a glyph lands on strip row r + 1; capitals stand in cell rows 2 .. 11.
    cap_top, cap_bottom = 2, 11
    for k, code in enumerate(range(33, 96)):
        for r, row in enumerate(glyphs[code]):
            for c, bit in enumerate(row):
                if bit != "#":
                    continue
                t = min(1.0, max(0.0, (r - cap_top) / float(cap_bottom - cap_top)))
                strip.set(offsets[k] + 1 + c, r + 1, quantize(*gradient(BLAZING_STOPS, t)))
    return strip


# ---------------------------------------------------------------- output

def write_c(strip, name, source, path):
    data = strip.data()
    lines = [
        "// GENERATED by tools/fonts/gen_font_strips.py; do not edit. Source and licence: data/fonts/README.md.",
        "// %s: font strip of %d x %d pixel bytes and a final 0 (%d bytes); %s."
        % (name, strip.width, strip.height, len(data), source),
        '#include "fonts/font_strips.h"',
        "",
        "const char %s[%d] =" % (name, len(data)),
    ]
    body = data[:-1]  # the literal's own terminating 0 is the final byte
    for i in range(0, len(body), 32):
        lines.append('    "' + "".join("\\x%02x" % b for b in body[i:i + 32]) + '"')
    lines[-1] += ";"
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", metavar="DIR", default=os.path.join(ROOT, "data", "fonts"),
                        help="folder of the .c files (default data/fonts)")
    parser.add_argument("--preview", metavar="DIR", help="also write PNG pictures of the strips")
    args = parser.parse_args()
    strips = [
        (make_xenon(), "font_xenon2", "capitals and digits drawn from DejaVu Sans Bold"),
        (make_blazing_star(), "font_blazingStar", "glyphs of Terminus Font bold 8x14"),
    ]
    for strip, name, source in strips:
        write_c(strip, name, source, os.path.join(args.out, name + ".c"))
        if args.preview:
            os.makedirs(args.preview, exist_ok=True)
            strip.preview(os.path.join(args.preview, name + ".png"))


if __name__ == "__main__":
    main()
