#!/usr/bin/env python3
"""Composes the demo's module: synthesizes its instruments, speaks its phrases with espeak-ng,
writes the patterns, and stores the result as a .mod file and as the firmware's array.

Usage: gen_music.py OUT.mod OUT.cpp

Needs espeak-ng and sox. The output is the same byte for byte on every run with the same
versions of both.

The player starts every sample 4 bytes after its first stored byte, so the stored sample data
is: 4 zero bytes, then the played bytes of all samples back to back, less the last 4 (which
the player reads as zeros past the end of the image). Every play-once sample ends in at least
4 zero bytes, so a tracker, which plays from the first stored byte, hears the same sounds.
"""
import math
import os
import subprocess
import sys
import tempfile

MODULE_SIZE = 263116
SAMPLES_OFFSET = 1084 + 12 * 1024
SAMPLE_BYTES = MODULE_SIZE - SAMPLES_OFFSET

# Bytes per second the board plays at effective period p: 3,546,895 / 32,000 bytes per frame
# at period 1, at 115 MHz / (256 x 13) frames per second.
BOARD_RATE = 110.84047 * 115e6 / (256 * 13)


def finetune_factor(ft):
    s = ft if ft < 8 else ft - 16
    return round(2.0 ** (-s / 96.0), 7)


def rate_at(period, ft):
    """Bytes per second at which a sample with finetune ft plays on period `period`."""
    return BOARD_RATE / int(period * finetune_factor(ft))


FT = 14  # finetune of the pitched instruments and drums
R0 = rate_at(428, FT)  # C-2
R1 = rate_at(214, FT)  # C-3 (exactly 2 x R0)
BASS_CYCLE = 134  # bytes per cycle of the bass loop
C2 = R0 / BASS_CYCLE  # the bass's C at period 428: every pitch is tuned to it

# ---- deterministic helpers ----


class Noise:
    def __init__(self, seed):
        self.x = seed & 0xFFFFFFFF or 1

    def next(self):
        x = self.x
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.x = x
        return (x / 2147483648.0) - 1.0


def saw_table(harmonics, size=2048):
    t = [0.0] * size
    for k in range(1, harmonics + 1):
        a = 1.0 / k
        w = 2.0 * math.pi * k / size
        for i in range(size):
            t[i] += a * math.sin(w * i)
    peak = max(abs(v) for v in t)
    return [v / peak for v in t]


def table_read(table, phase):
    size = len(table)
    p = phase * size
    i = int(p)
    f = p - i
    return table[i % size] * (1.0 - f) + table[(i + 1) % size] * f


def normalize(x, peak=1.0):
    m = max(abs(v) for v in x) or 1.0
    return [v * peak / m for v in x]


def to_bytes(x, length=None, tail_zeros=True):
    """Signed 8-bit bytes; play-once samples end in 8 zero bytes."""
    if length is not None:
        x = (x + [0.0] * length)[:length]
    if tail_zeros:
        x = x[:-8] + [0.0] * 8
    if len(x) % 2:
        x = x + [0.0]
    out = bytearray()
    for v in x:
        q = int(round(v * 127.0))
        out.append(max(-127, min(127, q)) & 0xFF)
    return bytes(out)


def fade_out(x, seconds, rate):
    n = min(len(x), int(seconds * rate))
    for i in range(n):
        x[len(x) - n + i] *= 1.0 - (i + 1) / n
    return x


# ---- instruments ----


def kick(rate, seconds=0.32):
    n = int(seconds * rate)
    noise = Noise(7)
    out, ph = [], 0.0
    for i in range(n):
        t = i / rate
        f = 44.0 + 120.0 * math.exp(-t / 0.035)
        ph += f / rate
        v = math.sin(2 * math.pi * ph) * math.exp(-t / 0.22)
        if t < 0.004:
            v += 0.5 * noise.next() * (1.0 - t / 0.004)
        out.append(math.tanh(2.2 * v))
    return normalize(fade_out(out, 0.03, rate))


def snare(rate, seconds=0.26):
    n = int(seconds * rate)
    noise = Noise(99)
    out, lp, prev = [], 0.0, 0.0
    for i in range(n):
        t = i / rate
        tone = (math.sin(2 * math.pi * 185 * t) + 0.5 * math.sin(2 * math.pi * 330 * t)) * math.exp(-t / 0.045)
        w = noise.next()
        lp += 0.55 * (w - lp)
        hp = w - prev * 0.6
        prev = w
        nz = (0.6 * lp + 0.5 * hp) * math.exp(-t / 0.09)
        out.append(0.8 * tone + nz)
    return normalize(fade_out(out, 0.04, rate))


def hihat(rate, seconds=0.06):
    n = int(seconds * rate)
    noise = Noise(4242)
    out, prev = [], 0.0
    for i in range(n):
        t = i / rate
        w = noise.next()
        # metallic squares of an analog hat, mixed into the noise
        m = sum(1.0 if math.sin(2 * math.pi * f * t) > 0 else -1.0 for f in (3170.0, 4530.0, 6120.0))
        v = 0.7 * w + 0.12 * m
        hp = v - prev
        prev = v
        out.append(hp * math.exp(-t / 0.012))
    return normalize(fade_out(out, 0.01, rate))


def bass(cycles_decay=40):
    """Plucked saw bass: brightness falls cycle by cycle, then one cycle loops."""
    out = []
    for c in range(cycles_decay + 2):
        bright = 2.0 + 22.0 * math.exp(-min(c, cycles_decay - 1) / 9.0)
        amp = 0.75 + 0.25 * math.exp(-min(c, cycles_decay - 1) / 5.0)
        for i in range(BASS_CYCLE):
            ph = 2 * math.pi * i / BASS_CYCLE
            v = 1.2 * math.sin(ph)  # sub weight on the fundamental
            for k in range(1, 40):
                v += math.exp(-k / bright) * math.sin(k * ph) / k
            out.append(amp * v)
    out = normalize(out)
    loop_start = BASS_CYCLE * cycles_decay
    return out, loop_start, BASS_CYCLE


def lead(seconds=1.2):
    rate = R1
    f0 = 4 * C2  # C at period 214
    n = int(seconds * rate)
    out, ph = [], 0.0
    hmax = int((rate / 2 - 500) / f0)
    for i in range(n):
        t = i / rate
        vib = 1.0 + 0.004 * math.sin(2 * math.pi * 5.5 * t) * min(1.0, max(0.0, (t - 0.25) / 0.3))
        ph += f0 * vib / rate
        bright = 3.0 + 14.0 * math.exp(-t / 0.18)
        v = 0.0
        for k in range(1, hmax + 1):
            # saw with a touch of pulse: odd harmonics a little stronger
            a = (1.15 if k % 2 else 0.85) / k * math.exp(-k / bright)
            v += a * math.sin(2 * math.pi * k * ph)
        env = min(1.0, t / 0.004) * (0.45 + 0.55 * math.exp(-t / 0.2)) * math.exp(-t / 1.1)
        out.append(v * env)
    return normalize(fade_out(out, 0.2, rate))


def pad(length):
    rate = R0
    root = 2 * C2  # C at period 428
    fifth = root * 2.0 ** (7 / 12)
    tab = saw_table(int((rate / 2 - 300) / root))
    tab5 = saw_table(int((rate / 2 - 300) / fifth))
    voices = [(root * 0.997, tab, 0.0), (root * 1.003, tab, 0.31), (fifth * 0.998, tab5, 0.57),
              (fifth * 1.0025, tab5, 0.13), (root * 2.0015, tab, 0.77), (root * 0.5, tab, 0.42)]
    gains = [1.0, 1.0, 0.8, 0.8, 0.5, 0.6]
    phases = [v[2] for v in voices]
    out, lp1, lp2 = [], 0.0, 0.0
    for i in range(length):
        t = i / rate
        s = 0.0
        for j, (f, tb, _) in enumerate(voices):
            phases[j] += f / rate
            s += gains[j] * table_read(tb, phases[j] % 1.0)
        cut = 0.12 + 0.16 * (0.5 + 0.5 * math.sin(2 * math.pi * t / 4.0 - 1.5))
        lp1 += cut * (s - lp1)
        lp2 += cut * (lp1 - lp2)
        env = min(1.0, t / 0.45) * math.exp(-t / 9.0)
        out.append(lp2 * env)
    return normalize(fade_out(out, 1.5, rate))


def crash(seconds=1.25):
    rate = R1
    n = int(seconds * rate)
    noise = Noise(31337)
    k = kick(rate)
    out, prev, lp = [], 0.0, 0.0
    for i in range(n):
        t = i / rate
        w = noise.next()
        hp = w - prev
        prev = w
        lp += 0.7 * (hp - lp)
        v = lp * (0.25 + 0.75 * math.exp(-t / 0.35)) * math.exp(-t / 0.6)
        if i < len(k):
            v += 1.1 * k[i]
        out.append(v)
    return normalize(fade_out(out, 0.25, rate))


def speech(text, rate, voice="en-us", speed=135, pitch=38, gap=None):
    """Speaks text with espeak-ng, resampled so that it plays at natural speed at `rate`."""
    with tempfile.TemporaryDirectory() as d:
        wav = os.path.join(d, "s.wav")
        raw = os.path.join(d, "s.raw")
        subprocess.run(["espeak-ng", "-v", voice, "-s", str(speed), "-p", str(pitch), "-w", wav, text],
                       check=True)
        subprocess.run(["sox", "-D", wav, "-t", "raw", "-e", "signed", "-b", "16", "-c", "1", "-r",
                        str(int(round(rate))), raw, "highpass", "90"], check=True)
        data = open(raw, "rb").read()
    x = [int.from_bytes(data[i:i + 2], "little", signed=True) / 32768.0 for i in range(0, len(data) - 1, 2)]
    # trim silence at both ends
    thr = 0.01 * max(abs(v) for v in x)
    a = next(i for i, v in enumerate(x) if abs(v) > thr)
    b = len(x) - next(i for i, v in enumerate(reversed(x)) if abs(v) > thr)
    x = x[max(0, a - 40):min(len(x), b + 200)]
    x = normalize(x, 0.97)
    return fade_out(x, 0.02, rate)


# ---- the song ----

PERIODS = {}
_names = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]
_table = [856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
          428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
          214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
          107, 101, 95, 90, 85, 80, 76, 71]
for _i, _p in enumerate(_table):
    PERIODS[_names[_i % 12] + str(_i // 12 + 1)] = _p

KICK, SNARE, HAT, BASS, LEAD, PAD, CRASH, VOX_WELCOME, VOX_READY, VOX_GREET, VOX_POWER = range(1, 12)


def check_command(fx, param):
    """The module keeps to the commands the firmware's player reads as intended here."""
    allowed = {0x0: {0, 0x0C}, 0x2: {0x11}, 0x9: {0x44}, 0xC: set(range(65)), 0xF: {1, 2, 5, 6, 7, 32, 111}}
    assert fx in allowed and param in allowed[fx], (fx, param)


class Pattern:
    def __init__(self):
        self.cells = [[None] * 4 for _ in range(64)]

    def note(self, row, ch, sample, name, fx=0, param=0):
        assert 71 <= PERIODS[name] <= 640, name
        check_command(fx, param)
        self.cells[row][ch] = (sample, PERIODS[name], fx, param)

    def fx(self, row, ch, fx, param):
        check_command(fx, param)
        c = self.cells[row][ch]
        if c is None:
            self.cells[row][ch] = (0, 0, fx, param)
        else:
            self.cells[row][ch] = (c[0], c[1], fx, param)

    def encode(self):
        out = bytearray()
        for row in self.cells:
            for c in row:
                s, p, e, d = c if c else (0, 0, 0, 0)
                out += bytes([(s & 0xF0) | (p >> 8), p & 0xFF, ((s & 0x0F) << 4) | e, d])
        return bytes(out)


# chord: (bass root, pad note)
CHORDS = {
    "Fm": ("F-1", "F-2"), "Db": ("C#2", "C#2"), "Ab": ("G#1", "G#1"), "Eb": ("D#2", "D#2"),
    "Cm": ("C-2", "C-2"), "Bbm": ("A#1", "A#1"), "C": ("C-2", "C-2"),
}
PROG_A = ["Fm", "Db", "Ab", "Eb"]
PROG_B = ["Db", "Eb", "Cm", "Fm"]
PROG_C = ["Bbm", "Fm", "Db", "C"]


def octave_up(name):
    i = _table.index(PERIODS[name]) + 12
    return _names[i % 12] + str(i // 12 + 1)


def pads(p, prog, ch=3, every=16, fx=None):
    for bar, chord in enumerate(prog):
        for r in range(0, 16, every):
            row = 16 * bar + r
            p.note(row, ch, PAD, CHORDS[chord][1])
            if fx:
                p.fx(row, ch, *fx)


def bassline(p, prog, style="pump", ch=1):
    for bar, chord in enumerate(prog):
        low = CHORDS[chord][0]
        high = octave_up(low)
        base = 16 * bar
        if style == "pump":
            for r, n in ((0, low), (3, low), (6, high), (8, low), (11, low), (14, high)):
                p.note(base + r, ch, BASS, n)
                if base + r + 2 < 64 and p.cells[base + r + 2][ch] is None:
                    p.fx(base + r + 2, ch, 0xC, 0)
        elif style == "eighths":
            for r in range(0, 16, 2):
                p.note(base + r, ch, BASS, high if r in (6, 14) else low, 0xC, 48 if r % 4 == 0 else 36)
        elif style == "long":
            p.note(base, ch, BASS, low)
            p.fx(base + 12, ch, 0xC, 24)
            p.fx(base + 14, ch, 0xC, 0)


def drums(p, style, bars=range(4), ch=0, fill=False):
    for bar in bars:
        base = 16 * bar
        if style == "basic":
            hits = [(0, KICK, "C-3", 64), (2, HAT, "G-4", 24), (4, SNARE, "C-3", 52), (6, HAT, "G-4", 20),
                    (8, KICK, "C-3", 64), (10, HAT, "G-4", 24), (12, SNARE, "C-3", 52), (14, HAT, "F-4", 30)]
        elif style == "busy":
            hits = [(0, KICK, "C-3", 64), (2, HAT, "G-4", 26), (3, HAT, "G-4", 14), (4, SNARE, "C-3", 56),
                    (6, HAT, "E-4", 30), (7, KICK, "C-3", 44), (8, KICK, "C-3", 64), (10, HAT, "G-4", 26),
                    (11, HAT, "G-4", 14), (12, SNARE, "C-3", 56), (14, HAT, "E-4", 30), (15, SNARE, "C#3", 18)]
        elif style == "hats":
            hits = [(r, HAT, "G-4", 10 + 2 * r) for r in range(0, 16, 2)]
        elif style == "four":
            hits = [(r, KICK, "C-3", 64) for r in (0, 4, 8, 12)] + [(r, HAT, "G-4", 22) for r in (2, 6, 10, 14)]
        for r, s, n, v in hits:
            p.note(base + r, ch, s, n, 0xC, v * 4 // 5)
    if fill:
        for i, r in enumerate(range(56, 64)):
            p.note(r, ch, SNARE, "C-3" if i % 2 == 0 else "C#3", 0xC, 24 + 5 * i)


def melody(p, notes, ch=2, vol=None):
    """notes: list of (row, name) or (row, name, volume)."""
    for item in notes:
        row, name = item[0], item[1]
        v = item[2] if len(item) > 2 else vol
        if v is None:
            p.note(row, ch, LEAD, name)
        else:
            p.note(row, ch, LEAD, name, 0xC, v * 7 // 8)


HOOK = [(0, "C-4"), (3, "G#3"), (6, "F-3"), (8, "G-3"), (10, "G#3"), (12, "C-4"),
        (16, "C#4"), (19, "C-4"), (22, "G#3"), (24, "F-3"), (28, "G#3"), (30, "A#3"),
        (32, "D#4"), (35, "C-4"), (38, "G#3"), (40, "D#3"), (42, "G#3"), (44, "C-4"),
        (48, "A#3"), (51, "G-3"), (54, "D#3"), (56, "G-3"), (58, "A#3"), (60, "C#4"), (62, "C-4")]
HOOK_HIGH = [(0, "F-4"), (3, "D#4"), (6, "C-4"), (8, "G#3"), (10, "C-4"), (12, "D#4"), (14, "F-4"),
             (16, "F-4"), (19, "D#4"), (22, "C#4"), (24, "C-4"), (28, "C#4"), (30, "D#4"),
             (32, "G-4"), (35, "F-4"), (38, "D#4"), (40, "C-4"), (42, "D#4"), (44, "F-4"), (46, "G-4"),
             (48, "F-4"), (51, "D#4"), (54, "A#3"), (56, "C#4"), (58, "D#4"), (60, "F-4"), (62, "G-4")]
VERSE = [(0, "F-3"), (6, "G#3"), (8, "C-4"), (16, "C#4"), (22, "C-4"), (24, "G#3"),
         (32, "D#3"), (38, "F-3"), (40, "G#3"), (44, "C-4"), (48, "A#3"), (56, "G-3"), (60, "D#3")]
CLIMB = [(0, "G#3"), (4, "A#3"), (8, "C-4"), (12, "C#4"), (16, "A#3"), (20, "C-4"), (24, "C#4"),
         (28, "D#4"), (32, "C-4"), (36, "D#4"), (40, "G-4"), (44, "D#4"), (48, "F-4"), (56, "D#4"),
         (60, "C-4")]
RIFF = [(0, "C-4", 40), (2, "C-4", 22), (3, "D#4", 36), (6, "C-4", 30), (8, "A#3", 36), (11, "G#3", 30),
        (14, "G-3", 28)]


def song():
    pats = [Pattern() for _ in range(12)]

    # 7: intro. Pads, then the voice, then hats and bass, a snare run into the groove.
    p = pats[7]
    p.fx(0, 0, 0xF, 6)
    p.fx(0, 1, 0xF, 111)  # a tracker's tempo for this player's tick rate; ignored here
    pads(p, PROG_A)
    p.note(4, 2, VOX_WELCOME, "A-2")
    p.note(40, 2, VOX_READY, "A-2")
    melody(p, [(16, "C#4", 20), (20, "C-4", 18), (24, "G#3", 18), (28, "F-3", 18), (32, "C-4", 20),
               (36, "G#3", 18)])
    drums(p, "hats", bars=[2, 3])
    for bar, chord in ((2, "Ab"), (3, "Eb")):
        p.note(16 * bar, 1, BASS, CHORDS[chord][0], 0xC, 40)
        p.fx(16 * bar + 14, 1, 0xC, 0)
    for i, r in enumerate(range(56, 64)):
        p.note(r, 0, SNARE, "C-3", 0xC, 16 + 6 * i)

    # 0: the groove comes in.
    p = pats[0]
    drums(p, "basic")
    p.note(0, 0, CRASH, "C-3", 0xC, 50)
    bassline(p, PROG_A, "pump")
    pads(p, PROG_A)

    # 1: the verse melody.
    p = pats[1]
    drums(p, "basic", fill=True)
    bassline(p, PROG_A, "pump")
    pads(p, PROG_A)
    melody(p, VERSE, vol=36)

    # 2: the climb.
    p = pats[2]
    drums(p, "basic", fill=True)
    bassline(p, PROG_B, "eighths")
    pads(p, PROG_B)
    melody(p, CLIMB, vol=38)
    p.note(0, 0, CRASH, "C-3", 0xC, 56)

    # 3: the hook, played twice.
    p = pats[3]
    drums(p, "busy")
    p.note(0, 0, CRASH, "C-3", 0xC, 50)
    bassline(p, PROG_A, "pump")
    pads(p, PROG_A)
    melody(p, HOOK, vol=42)

    # 5: swing: rows of 7 and 5 ticks in turn; the voice greets.
    p = pats[5]
    drums(p, "basic")
    bassline(p, PROG_B, "pump")
    for r in range(64):
        if r % 16 == 0:
            p.note(r, 3, PAD, CHORDS[PROG_B[r // 16]][1])
        p.fx(r, 3, 0xF, 7 if r % 2 == 0 else 5)
    p.note(0, 2, VOX_GREET, "A-2")
    p.note(32, 2, VOX_GREET, "A-2", 0x9, 0x44)  # the second half of the phrase
    for base in (16, 48):
        melody(p, [(base + r, n, v) for r, n, v in RIFF])

    # 4: breakdown: falling kicks, long bass, the voice.
    p = pats[4]
    pads(p, PROG_C)
    bassline(p, PROG_C, "long")
    for bar in range(4):
        p.note(16 * bar, 0, KICK, "C-3", 0x2, 0x11)
        p.fx(16 * bar + 1, 0, 0x2, 0x11)
        p.fx(16 * bar + 2, 0, 0x2, 0x11)
        p.note(16 * bar + 10, 0, KICK, "C-3", 0xC, 40)
        p.note(16 * bar + 8, 0, HAT, "G-4", 0xC, 18)
        p.note(16 * bar + 14, 0, HAT, "G-4", 0xC, 14)
    p.note(2, 2, VOX_POWER, "A-2")
    melody(p, [(32, "F-3", 30), (40, "G#3", 30), (44, "C-4", 30), (48, "B-3", 34), (56, "C-4", 30),
               (60, "D-4", 26)])

    # 6: the build: the voice asks, the snares run faster, speeds 2 and 1 at the end.
    p = pats[6]
    drums(p, "four", bars=[0, 1])
    for r in range(32, 48, 2):
        p.note(r, 0, SNARE, "C-3", 0xC, 20 + (r - 32) * 2)
    for r in range(48, 64):
        p.note(r, 0, SNARE, "C-3" if r % 2 == 0 else "C#3", 0xC, min(64, 34 + (r - 48) * 2))
    bassline(p, PROG_A, "eighths")
    pads(p, PROG_A)
    p.fx(56, 3, 0xF, 2)
    p.fx(62, 3, 0xF, 1)
    p.note(40, 2, VOX_READY, "A-2")
    melody(p, [(0, "C-4", 30), (8, "C#4", 30), (16, "C-4", 32), (24, "D#4", 32)])

    # 8: the drop: the hook high.
    p = pats[8]
    drums(p, "busy")
    p.note(0, 0, CRASH, "C-3", 0xC, 50)
    bassline(p, PROG_A, "pump")
    pads(p, PROG_A, fx=(0xF, 6))
    melody(p, HOOK_HIGH, vol=40)

    # 10: the climax, three times: the hook over the climb's chords.
    p = pats[10]
    drums(p, "busy", fill=True)
    p.note(0, 0, CRASH, "C-3", 0xC, 50)
    bassline(p, PROG_B, "pump")
    pads(p, PROG_B, every=8)
    melody(p, [(0, "C#4"), (3, "C-4"), (6, "G#3"), (8, "F-3"), (10, "G#3"), (12, "C#4"),
               (16, "D#4"), (19, "C#4"), (22, "A#3"), (24, "G-3"), (26, "A#3"), (28, "D#4"), (30, "F-4"),
               (32, "D#4"), (35, "C-4"), (38, "G-3"), (40, "D#4"), (42, "G-4"), (44, "F-4"), (46, "D#4"),
               (48, "F-4"), (51, "C-4"), (54, "G#3"), (56, "C-4"), (58, "F-4"), (60, "G-4"), (62, "F-4")],
           vol=40)

    # 11: outro: the groove thins out, a last octave trill, speed 32 holds the end.
    p = pats[11]
    drums(p, "basic", bars=[0, 1])
    drums(p, "hats", bars=[2])
    p.note(0, 0, CRASH, "C-3", 0xC, 50)
    bassline(p, PROG_A[:2], "pump")
    p.note(32, 1, BASS, "G#1", 0xC, 40)
    p.fx(46, 1, 0xC, 0)
    pads(p, PROG_A)
    melody(p, VERSE[:9], vol=34)
    p.note(48, 2, LEAD, "F-3", 0x0, 0x0C)
    p.note(60, 3, PAD, "F-2")
    p.note(60, 1, BASS, "F-1", 0xC, 30)
    p.note(60, 2, LEAD, "F-3", 0xC, 24)
    p.fx(62, 3, 0xF, 32)
    p.fx(62, 1, 0xC, 16)
    p.fx(63, 1, 0xC, 0)

    # 9: an alternate groove, not in the order.
    p = pats[9]
    drums(p, "four")
    bassline(p, PROG_C, "eighths")
    pads(p, PROG_C)
    return pats


def build():
    # played bytes of each sample
    hat_rate = rate_at(71, FT)
    smp = {}
    smp[KICK] = ("kick", to_bytes(kick(R1)), FT, 64, None)
    smp[SNARE] = ("snare", to_bytes(snare(R1)), FT, 56, None)
    smp[HAT] = ("hihat", to_bytes(hihat(hat_rate)), FT, 40, None)
    b, ls, ll = bass()
    smp[BASS] = ("bass", to_bytes(b, tail_zeros=False), FT, 40, (ls, ll))
    smp[LEAD] = ("lead", to_bytes(lead()), FT, 36, None)
    smp[CRASH] = ("kick+crash", to_bytes(crash()), FT, 44, None)
    smp[VOX_WELCOME] = ("vox: welcome", to_bytes(speech("welcome to the show", rate_at(254, 7))), 7, 64, None)
    smp[VOX_READY] = ("vox: ready", to_bytes(speech("are you ready?", rate_at(254, 9), pitch=30)), 9, 64, None)
    greet_rate = rate_at(254, 1)
    first = speech("greetings", greet_rate, pitch=45)
    second = speech("to everyone at the party", greet_rate, pitch=45)
    assert len(first) < 0x4400
    smp[VOX_GREET] = ("vox: greetings", to_bytes(first + [0.0] * (0x4400 - len(first)) + second), 1, 64, None)
    smp[VOX_POWER] = ("vox: software power", to_bytes(speech("pure software power", rate_at(254, FT), pitch=32)),
                      FT, 64, None)
    rest = SAMPLE_BYTES - sum(len(s[1]) for s in smp.values())
    assert 20000 < rest <= 131070 and rest % 2 == 0, rest
    smp[PAD] = ("pad", to_bytes(pad(rest)), FT, 28, None)
    assert len(smp[PAD][1]) == rest

    played = b"".join(smp[i][1] for i in range(1, 12))
    assert len(played) == SAMPLE_BYTES and played[-4:] == b"\0\0\0\0"
    stored = b"\0\0\0\0" + played[:-4]

    head = bytearray(20)  # empty title
    for i in range(1, 32):
        h = bytearray(30)
        if i in smp:
            name, data, ft, vol, loop = smp[i]
            h[0:len(name)] = name.encode()
            words = len(data) // 2
            ls, ll = loop if loop else (0, 2)
        else:
            words, ft, vol, ls, ll = 0, 0, 64, 0, 2
        h[22:24] = words.to_bytes(2, "big")
        h[24] = ft
        h[25] = vol
        h[26:28] = (ls // 2).to_bytes(2, "big")
        h[28:30] = (ll // 2).to_bytes(2, "big")
        head += h
    order = [7, 0, 1, 2, 3, 3, 5, 5, 4, 6, 8, 10, 10, 10, 11]
    head += bytes([len(order), 0]) + bytes(order + [0] * (128 - len(order))) + b"M.K."
    assert len(head) == 1084
    pats = b"".join(p.encode() for p in song())
    module = bytes(head) + pats + stored
    assert len(module) == MODULE_SIZE
    return module


def write_cpp(path, module):
    image = module + b"\0"
    lines = ["// Generated by tools/music/gen_music.py from its own synthesis and speech; do not edit.",
             "// The module (%d bytes) and one zero byte: the string's terminator." % len(module),
             '#include "music/mod/music.h"', "",
             "extern const char music[%d] =" % len(image)]
    for i in range(0, len(module), 32):
        lines.append('    "' + "".join("\\x%02x" % b for b in module[i:i + 32]) + '"')
    lines[-1] += ";"
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: gen_music.py OUT.mod OUT.cpp")
    module = build()
    with open(sys.argv[1], "wb") as f:
        f.write(module)
    write_cpp(sys.argv[2], module)


if __name__ == "__main__":
    main()
