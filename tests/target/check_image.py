#!/usr/bin/env python3
"""Checks the firmware image: vector table, section placement, memory use."""
import subprocess, struct, sys, tempfile, os

elf = sys.argv[1]
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


# Symbols: name -> (address, size, type)
symbols = {}
for line in run('arm-none-eabi-nm', '-S', elf).splitlines():
    parts = line.split()
    if len(parts) == 4:
        addr, size, typ, name = parts
        symbols[name] = (int(addr, 16), int(size, 16), typ)
    elif len(parts) == 3:
        addr, typ, name = parts
        symbols[name] = (int(addr, 16), 0, typ)

# Sections: name -> (vma, lma, size, alignment)
sections = {}
for line in run('arm-none-eabi-objdump', '-h', elf).splitlines():
    parts = line.split()
    if len(parts) >= 7 and parts[0].isdigit():
        sections[parts[1]] = (int(parts[3], 16), int(parts[4], 16), int(parts[2], 16), parts[6])

FLASH, CCM, SRAM1, SRAM2 = 0x08000000, 0x10000000, 0x20000000, 0x2001C000

# The vector table: 98 words at the start of flash.
vt = symbols.get('g_pfnVectors')
check(vt is not None and vt[0] == FLASH, 'g_pfnVectors at 0x08000000')
check(vt is not None and vt[1] == 98 * 4, 'g_pfnVectors is 98 words')
check(sections['.isr_vector'][0] == FLASH, '.isr_vector at the start of flash')
with tempfile.TemporaryDirectory() as d:
    out = os.path.join(d, 'vt.bin')
    run('arm-none-eabi-objcopy', '-O', 'binary', '-j', '.isr_vector', elf, out)
    words = struct.unpack('<98I', open(out, 'rb').read()[:98 * 4])


def addr(name):
    return symbols[name][0]


def handler(name):
    return addr(name) | 1  # Thumb


stack = symbols['pulStack']
check(stack[1] == 2048 and stack[0] % 8 == 0, 'pulStack: 2048 bytes, 8-aligned')
check(words[0] == stack[0] + 2048 - 4, 'slot 0: end of pulStack minus 4')
core = {1: 'Reset_Handler', 2: 'NMI_Handler', 3: 'HardFault_Handler', 4: 'MemManage_Handler',
        5: 'BusFault_Handler', 6: 'UsageFault_Handler', 11: 'SVC_Handler', 12: 'DebugMon_Handler',
        14: 'PendSV_Handler', 15: 'Default_Handler'}
for slot, name in core.items():
    check(words[slot] == handler(name), f'slot {slot}: {name}')
for slot in (7, 8, 9, 10, 13):
    check(words[slot] == 0, f'slot {slot}: reserved, 0')
check(addr('Reset_Handler') == addr('Default_Reset_Handler'), 'Reset_Handler is Default_Reset_Handler')
own = {6: 'EXTI0_IRQHandler', 8: 'EXTI2_IRQHandler', 27: 'TIM1_CC_IRQHandler', 29: 'TIM3_IRQHandler',
       47: 'DMA1_Stream7_IRQHandler', 57: 'DMA2_Stream1_IRQHandler'}
for n in range(82):
    if n in own:
        check(words[16 + n] == handler(own[n]), f'device slot {n}: {own[n]}')
    else:
        check(words[16 + n] == handler('Default_Handler'), f'device slot {n}: Default_Handler')
# A handler no module defines is a weak alias of Default_Handler.
for name in ('WWDG_IRQHandler', 'FPU_IRQHandler', 'SysTick_Handler'):
    check(symbols[name][2] == 'W' and addr(name) == addr('Default_Handler'), f'{name}: weak alias')

# The hard-fault entry reads MSP or PSP by bit 2 of EXC_RETURN before anything is pushed,
# then branches (without return) to the register copy.
dis = run('arm-none-eabi-objdump', '-d', '--disassemble=HardFault_Handler', elf)
ops = [l.split('\t')[2].strip() + ' ' + (l.split('\t')[3].strip() if len(l.split('\t')) > 3 else '')
       for l in dis.splitlines() if l.startswith(' ') and len(l.split('\t')) > 2]
ops = [o.split(';')[0].strip() for o in ops]
check(len(ops) >= 5 and ops[0].startswith('tst') and ops[0].endswith('lr, #4'), 'hard fault: tst lr, #4 first')
check(len(ops) >= 5 and ops[2].startswith('mrseq') and 'MSP' in ops[2].upper() and
      ops[3].startswith('mrsne') and 'PSP' in ops[3].upper(), 'hard fault: MSP when clear, PSP when set')
check(len(ops) >= 5 and ops[4].startswith('b') and not ops[4].startswith('bl') and
      'prvGetRegistersFromStack' in dis.splitlines()[-1], 'hard fault: branch to prvGetRegistersFromStack')
check(not any(o.startswith('push') or o.startswith('stmdb') for o in ops), 'hard fault: nothing pushed')

# Placement in the CCM RAM: .data from its start, then .ccmram, .bss, .co_stack.
data, ccm, bss, costack = (sections[s] for s in ('.data', '.ccmram', '.bss', '.co_stack'))
check(data[0] == CCM, '.data at 0x10000000')
check(addr('_sdata') == CCM and addr('_edata') == data[0] + data[2], '_sdata/_edata bound .data')
check(data[2] == 0 or (addr('_sidata') == data[1] and FLASH <= data[1] < FLASH + 0x100000),
      '.data loaded from flash')
check(data[0] + data[2] <= ccm[0] <= bss[0] <= costack[0], '.data, .ccmram, .bss, .co_stack in order')
check(costack[0] + costack[2] <= CCM + 0x10000, 'the CCM RAM holds it all')
check(addr('_sbss') == bss[0] and addr('_ebss') == bss[0] + bss[2], '_sbss/_ebss bound .bss')
check(all(addr(s) % 4 == 0 for s in ('_sdata', '_edata', '_sbss', '_ebss')), 'RAM bounds are multiples of 4')
check(stack[0] >= costack[0] and stack[0] + 2048 <= costack[0] + costack[2], 'pulStack in .co_stack')

# The reset runs no constructors: nothing to call before main.
for name in ('.preinit_array', '.init_array'):
    check(name not in sections or sections[name][2] == 0, f'{name} empty')

# SRAM1 and SRAM2 hold their own sections only.
for name, (vma, lma, size, align) in sections.items():
    if size == 0:
        continue
    if SRAM1 <= vma < SRAM2:
        check(name == '.sram1' and vma == SRAM1, f'{name} in SRAM1')
    if SRAM2 <= vma < SRAM2 + 0x4000:
        check(name == '.sram2' and vma == SRAM2, f'{name} in SRAM2')
for name in ('.sram1', '.sram2'):
    if name in sections:
        check(sections[name][0] == (SRAM1 if name == '.sram1' else SRAM2), f'{name} from the start of its bank')

print(run('arm-none-eabi-size', '-A', '-x', elf))
flash_used = sum(s[2] for n, s in sections.items() if FLASH <= s[1] < FLASH + 0x100000 and n != '.data') + data[2]
ccm_used = costack[0] + costack[2] - CCM
print(f'flash used: {flash_used} bytes of 1048576; CCM RAM used: {ccm_used} bytes of 65536')
for name, bank, size in (('.sram1', 'SRAM1', 114688), ('.sram2', 'SRAM2', 16384)):
    print(f'{bank} used: {sections[name][2] if name in sections else 0} bytes of {size}')

if failures:
    print('FAILED:\n  ' + '\n  '.join(failures))
    sys.exit(1)
print('image checks passed')
