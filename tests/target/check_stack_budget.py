#!/usr/bin/env python3
"""The one 2048-byte stack holds the deepest call chain of the thread (the reset handler,
with SystemInit and main) plus, on top of it, the exception frame and the deepest chain of
any one handler in the vector table: handlers never nest.

Frame sizes and calls come from the compiler's call-graph files (-fcallgraph-info=su, a .ci
next to each object of the firmware object library). Functions from the C and compiler
libraries, which have no such file, are measured in the image: their pushes and stack
adjustments; the branches in the image add the calls written in assembly. An indirect call may reach any function
whose address the firmware takes."""
import os
import re
import struct
import subprocess
import sys
import tempfile

STACK_BYTES = 2048
# The Cortex-M4's exception frame with the FPU's registers (26 words), plus the word that
# keeps the stack 8-aligned on entry.
EXCEPTION_FRAME = 26 * 4 + 4
INDIRECT = '__indirect_call'

elf, object_list = sys.argv[1], sys.argv[2]
objects = [l.strip() for l in open(object_list) if l.strip()]
failures = []


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


# The call graph of the compiled firmware: node -> frame bytes, node -> callees.
NODE = re.compile(r'^node: \{ title: "([^"]+)" label: "([^"]*)"')
EDGE = re.compile(r'^edge: \{ sourcename: "([^"]+)" targetname: "([^"]+)"')
FRAME = re.compile(r'\\n(\d+) bytes \(([a-z,]+)\)')
frames, calls, source_of = {}, {}, {}
for obj in objects:
    ci = re.sub(r'\.obj$', '', obj) + '.ci'
    if not os.path.exists(ci):
        failures.append(f'no call graph for {obj} (built without -fcallgraph-info=su?)')
        continue
    for line in open(ci):
        m = NODE.match(line)
        if m:
            f = FRAME.search(m.group(2))
            if f:
                if f.group(2) not in ('static', 'dynamic,bounded'):
                    failures.append(f'{m.group(1)}: stack frame of unbounded size ({f.group(2)})')
                frames[m.group(1)] = int(f.group(1))
                source_of[m.group(1)] = obj
            continue
        m = EDGE.match(line)
        if m:
            calls.setdefault(m.group(1), set()).add(m.group(2))

# The image: function symbols by address and name, and the disassembly of those that no
# call graph describes.
symbols = {}
addresses = {}
for line in run('arm-none-eabi-nm', elf).splitlines():
    parts = line.split()
    if len(parts) == 3 and parts[1] in 'TtWw':
        addresses.setdefault(int(parts[0], 16) & ~1, []).append(parts[2])
        symbols[parts[2]] = int(parts[0], 16) & ~1


def graph_name(name):
    """The call-graph node of an image symbol (local functions carry their file's path)."""
    if name in frames:
        return name
    local = [n for n in frames if n.endswith(':' + name)]
    return local[0] if len(local) == 1 else name


FUNCTION = re.compile(r'^([0-9a-f]+) <([^>]+)>:$')
PUSH = re.compile(r'\t(push|stmdb\s+sp!,)\s*\{([^}]*)\}')
VPUSH = re.compile(r'\tvpush\s*\{([^}]*)\}')
SUBSP = re.compile(r'\tsub(?:\.w|w)?\s+sp,\s*(?:sp,\s*)?#(\d+)')
BRANCH = re.compile(r'\t(bl|b\.w|b)\s+[0-9a-f]+ <([^>+]+)>')


def register_count(text):
    n = 0
    for part in text.split(','):
        part = part.strip()
        if '-' in part:
            a, b = part.split('-')
            n += int(b[1:]) - int(a[1:]) + 1
        elif part:
            n += 1
    return n


listing = run('arm-none-eabi-objdump', '-d', '--no-show-raw-insn', elf)
current, measured = None, False
for line in listing.splitlines():
    m = FUNCTION.match(line)
    if m:
        current = graph_name(m.group(2))
        measured = current not in frames  # else described by its call graph
        if measured:
            frames[current] = 0
        calls.setdefault(current, set())
        continue
    if current is None:
        continue
    if measured:
        m = PUSH.search(line)
        if m:
            frames[current] += 4 * register_count(m.group(2))
        m = VPUSH.search(line)
        if m:
            frames[current] += 8 * register_count(m.group(1))
        m = SUBSP.search(line)
        if m:
            frames[current] += int(m.group(1))
    # Branches to other functions, also those written in assembly (tail calls counted as
    # calls).
    m = BRANCH.search(line)
    if m and graph_name(m.group(2)) != current:
        calls[current].add(m.group(2))

# Functions whose address the firmware takes, outside the vector table: what an indirect
# call may reach.
RELOC = re.compile(r'^[0-9a-f]+\s+[0-9a-f]+\s+(R_ARM_ABS32|R_ARM_THM_MOVW_ABS_NC|R_ARM_THM_MOVT_ABS)\s+[0-9a-f]+\s+(\S+)')
address_taken = set()
for obj in objects:
    section = ''
    for line in run('arm-none-eabi-readelf', '-rW', obj).splitlines():
        if line.startswith('Relocation section'):
            section = line.split("'")[1]
            continue
        m = RELOC.match(line)
        if not m or section.startswith('.rel.debug') or section == '.rel.isr_vector':
            continue
        target = m.group(2)
        if target.startswith('.text.'):
            target = target[len('.text.'):]
        if target in symbols:
            address_taken.add(graph_name(target))
if INDIRECT in frames:
    failures.append('a function named like the indirect-call placeholder')
frames[INDIRECT] = 0
calls[INDIRECT] = address_taken


def callee(name):
    if graph_name(name) in frames:
        return graph_name(name)
    # Another name of the same code: the disassembly labels one of a function's aliases
    # (__adddf3 for __aeabi_dadd, say).
    for other in addresses.get(symbols.get(name, -1), []):
        if graph_name(other) in frames:
            return graph_name(other)
    return name


worst = {}


def deepest(name, path):
    """Bytes of the deepest chain from `name`, and that chain."""
    if name in worst:
        return worst[name]
    if name in path:
        failures.append('recursion: ' + ' -> '.join(path[path.index(name):] + [name]))
        return 0, [name]
    if name not in frames and name not in symbols:
        # A library call the compiler's call graph lists but the code never makes (a
        # built-in it considered, such as __aeabi_ldivmod beside __aeabi_uldivmod): the
        # image has no such function.
        return 0, []
    if name not in frames:
        failures.append(f'no stack size known for {name} (called from {path[-1] if path else "?"})')
        return 0, [name]
    best = (0, [])
    for c in sorted(calls.get(name, ())):
        depth, chain = deepest(callee(c), path + [name])
        if depth > best[0]:
            best = (depth, chain)
    worst[name] = (frames[name] + best[0], [name] + best[1])
    return worst[name]


def pretty(chain):
    names = [n.split(':')[-1] for n in chain]
    return ' -> '.join(run('arm-none-eabi-c++filt', '-p', *names).split('\n')[:len(names)])


# The vector table: slot 1 is the reset handler, slots 2 and up the exceptions.
with tempfile.TemporaryDirectory() as d:
    out = os.path.join(d, 'vectors.bin')
    run('arm-none-eabi-objcopy', '-O', 'binary', '-j', '.isr_vector', elf, out)
    raw = open(out, 'rb').read()
values = list(struct.unpack(f'<{len(raw) // 4}I', raw[:len(raw) // 4 * 4]))


def entry_name(address):
    names = addresses.get(address & ~1, [])
    known = [n for n in names if graph_name(n) in frames]
    return graph_name(known[0] if known else (names[0] if names else hex(address)))


thread = entry_name(values[1])
thread_bytes, thread_chain = deepest(thread, [])
print(f'thread: {thread_bytes} bytes: {pretty(thread_chain)}')
handlers = sorted({entry_name(v) for v in values[2:] if v})
for h in handlers:
    depth, chain = deepest(h, [])
    total = thread_bytes + EXCEPTION_FRAME + depth
    print(f'{pretty([h])}: {depth} bytes, {total} with the thread and the exception frame: {pretty(chain)}')
    if total > STACK_BYTES:
        failures.append(f'{pretty([h])} on top of the thread needs {total} bytes of {STACK_BYTES}')
if thread_bytes > STACK_BYTES:
    failures.append(f'the thread needs {thread_bytes} bytes of {STACK_BYTES}')

for f in failures:
    print('FAIL:', f)
if failures:
    sys.exit(1)
print(f'stack budget: every handler fits on top of the thread in {STACK_BYTES} bytes')
