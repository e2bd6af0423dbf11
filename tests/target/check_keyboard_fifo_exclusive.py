#!/usr/bin/env python3
"""The keyboard FIFO reader gives its slot back with an exclusive load/store loop: the
slot is read first, then LDREXB/STREXB increase the free-space count, retried when an
interrupt came in between. Checked in the compiled module, which the image links only
once something calls the reader."""
import re
import subprocess
import sys

object_list = sys.argv[2]
found = [o for o in (l.strip() for l in open(object_list)) if o.endswith("/src/keyboard/keyboard.cpp.obj")]
if len(found) != 1:
    sys.exit(f"the keyboard module is not in {object_list}")
obj = found[0]
dump = subprocess.run(["arm-none-eabi-objdump", "-d", "--no-show-raw-insn", obj],
                      capture_output=True, text=True, check=True).stdout
m = re.search(r"<_Z15keyboardFifoGetv>:\n(.*?)\n\n", dump, re.S)
if not m:
    sys.exit("keyboardFifoGet not found in the keyboard module")
lines = []
for line in m.group(1).splitlines():
    parts = line.split("\t")
    if len(parts) >= 2 and parts[0].strip().endswith(":"):
        lines.append((int(parts[0].strip()[:-1], 16), parts[1].strip(), "\t".join(parts[2:])))
ops = [op for _, op, _ in lines]
errors = []
if "ldrexb" not in ops or "strexb" not in ops:
    errors.append("no LDREXB/STREXB pair")
else:
    i, j = ops.index("ldrexb"), ops.index("strexb")
    load_at = lines[i][0]
    if not i < j:
        errors.append("STREXB before LDREXB")
    if not any(op.startswith("ldrb") for op in ops[:i]):
        errors.append("the slot is not read before the count is increased")
    retry = [l for l in lines[j + 1:] if l[1].startswith("b") and re.match(r"[0-9a-f]+", l[2])
             and int(l[2].split()[0], 16) == load_at]
    if not retry:
        errors.append("no retry of a failed STREXB")
if errors:
    print(m.group(1))
    sys.exit("keyboardFifoGet: " + "; ".join(errors))
print("keyboardFifoGet: slot read, then an exclusive increase with retry")
