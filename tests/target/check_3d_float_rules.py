#!/usr/bin/env python3
"""The 3D library and the renderer compute on the chip as on the host: no fused
multiply-add, and double precision (software helpers) only in the perspective set-up."""
import os, re, subprocess, sys

elf, object_list = sys.argv[1], sys.argv[2]
objects = sorted(o for o in (l.strip() for l in open(object_list))
                 if re.search(r'/src/(vecmath|mgl)/[^/]+\.obj$', o))

# Functions allowed to call the double-precision helpers.
DOUBLE_ALLOWED = {'mglSetPerspectiveProjection'}
FUSED = re.compile(r'\tv(fma|fms|fnma|fnms)\.')
DOUBLE_HELPER = re.compile(r'R_ARM_THM_(CALL|JUMP24)\s+__aeabi_(d\w+|f2d)')
FUNCTION = re.compile(r'^[0-9a-f]+ <(.+)>:$')

failures = []
if len(objects) < 4:
    failures.append('object files of src/vecmath and src/mgl not in ' + object_list)

for obj in objects:
    listing = subprocess.run(['arm-none-eabi-objdump', '-d', '-r', '-C', obj], check=True,
                             capture_output=True, text=True).stdout
    function = None
    for line in listing.splitlines():
        m = FUNCTION.match(line)
        if m:
            function = m.group(1)
            continue
        name = os.path.basename(obj)
        if FUSED.search(line):
            failures.append(f'{name}: fused operation in {function}: {line.strip()}')
        h = DOUBLE_HELPER.search(line)
        if h and (function or '').split('(')[0] not in DOUBLE_ALLOWED:
            failures.append(f'{name}: double-precision helper __aeabi_{h.group(2)} in {function}')

for f in failures:
    print('FAIL:', f)
if failures:
    sys.exit(1)
print(f'3D float rules: {len(objects)} objects checked')
