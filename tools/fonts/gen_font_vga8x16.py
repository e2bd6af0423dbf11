#!/usr/bin/env python3
"""Writes data/fonts/font_vga8x16.{h,cpp}: the 8x16 fixed font in code-page-437 order as a
128x256 picture of one byte per pixel (0 or 255), 16x16 glyph cells, plus a terminating 0.

Glyphs come from Terminus Font (ter-u16n, SIL Open Font License 1.1, Debian package
xfonts-terminus), each code-page-437 code taken from its Unicode character; a character the
font lacks stops the generator.

usage: gen_font_vga8x16.py [PCF.GZ] [OUTDIR]   (defaults: the Debian font, data/fonts)
"""
import gzip, os, subprocess, sys, tempfile

DEFAULT_PCF = '/usr/share/fonts/X11/misc/ter-u16n_unicode.pcf.gz'
W, H = 8, 16

# Code page 437: the graphic characters of codes 0-31 and 127; the rest via Python's codec.
LOW = [0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
       0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
       0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC]


def cp437_unicode(code):
    if code < 32:
        return LOW[code]
    if code == 127:
        return 0x2302
    return ord(bytes([code]).decode('cp437'))


def read_bdf(pcf_gz):
    with tempfile.TemporaryDirectory() as tmp:
        pcf = os.path.join(tmp, 'font.pcf')
        with gzip.open(pcf_gz) as src, open(pcf, 'wb') as dst:
            dst.write(src.read())
        bdf = subprocess.run(['pcf2bdf', pcf], check=True, capture_output=True, text=True).stdout
    ascent = 12
    glyphs = {}
    enc = bbx = rows = None
    for line in bdf.splitlines():
        f = line.split()
        if not f:
            continue
        if f[0] == 'FONT_ASCENT':
            ascent = int(f[1])
        elif f[0] == 'ENCODING':
            enc = int(f[1])
        elif f[0] == 'BBX':
            bbx = [int(x) for x in f[1:5]]
        elif f[0] == 'BITMAP':
            rows = []
        elif f[0] == 'ENDCHAR':
            glyphs[enc] = place(bbx, rows, ascent)
            rows = None
        elif rows is not None:
            rows.append(int(f[0], 16))
    return glyphs


def place(bbx, rows, ascent):
    """A 16-row glyph of 8-bit rows (bit 7 leftmost) from a BDF bitmap."""
    w, h, xoff, yoff = bbx
    cell = [0] * H
    top = ascent - (yoff + h)
    nbits = ((w + 7) // 8) * 8
    for i, bits in enumerate(rows):
        y = top + i
        if 0 <= y < H:
            row = 0
            for x in range(w):
                if bits >> (nbits - 1 - x) & 1 and 0 <= x + xoff < W:
                    row |= 0x80 >> (x + xoff)
            cell[y] = row
    return cell


def build(glyphs):
    picture = bytearray(128 * 256)
    missing = []
    for code in range(256):
        u = cp437_unicode(code)
        if code in (0, 255) or u == 0x20:
            cell = [0] * H  # empty and the two blanks
        elif u in glyphs:
            cell = glyphs[u]
        else:
            missing.append((code, hex(u)))
            cell = [0] * H
        gy, gx = code // 16, code % 16
        for r in range(H):
            for x in range(W):
                if cell[r] & (0x80 >> x):
                    picture[gy * 2048 + gx * 8 + r * 128 + x] = 255
    if missing:
        sys.exit('gen_font_vga8x16: no glyph for %s' % missing)
    return picture


def write(outdir, picture):
    data = bytes(picture) + b'\0'
    with open(os.path.join(outdir, 'font_vga8x16.h'), 'w') as h:
        h.write('// The 8x16 fixed font in code-page-437 order, made by tools/fonts/gen_font_vga8x16.py:\n'
                '// a 128x256 picture, one byte per pixel (0 or 255), glyph c in cell row c / 16, column\n'
                '// c mod 16; 32,768 bytes and a terminating 0.\n'
                '#pragma once\n\n'
                'constexpr unsigned kFontVga8x16Size = %d;\n'
                'extern const char font_vga8x16[kFontVga8x16Size];\n' % len(data))
    with open(os.path.join(outdir, 'font_vga8x16.cpp'), 'w') as c:
        c.write('// Made by tools/fonts/gen_font_vga8x16.py from Terminus Font (SIL Open Font License 1.1);\n'
                '// see README.md beside this file. Do not edit.\n'
                '#include "fonts/font_vga8x16.h"\n\n'
                '// Aligned so that a glyph scan line is one aligned 64-bit load. One picture row a line:\n'
                '// X is a set pixel, o the background.\n'
                'namespace {\n'
                'constexpr char o = 0, X = \'\\xff\';\n'
                '}  // namespace\n\n'
                'alignas(8) const char font_vga8x16[kFontVga8x16Size] = {\n')
        for i in range(0, len(data) - 1, 128):
            c.write(','.join('X' if b else 'o' for b in data[i:i + 128]) + ',\n')
        c.write('0,\n')
        c.write('};\n')


def main():
    pcf = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_PCF
    here = os.path.dirname(os.path.abspath(__file__))
    outdir = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, '..', '..', 'data', 'fonts')
    write(outdir, build(read_bdf(pcf)))


if __name__ == '__main__':
    main()
