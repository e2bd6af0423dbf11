#!/usr/bin/env bash
# demo-sim --elf on the fault images (fault_image.s): a core that locks up is reported with
# the reason and the PC, and exit code 3; a run that ends in the hard-fault handler says so
# in the summary, with the handler and the stacked PC.
# Arguments: demo-sim, arm-none-eabi-nm, the folder of the images.
set -u
sim="$1" nm="$2" images="$3"
. "$(dirname "$0")/../runs/lib/expect_exit.sh"
address() {  # image, symbol: 0x%08X
    local a
    a=$("$nm" "$images/$1.elf" | awk -v s="$2" '$3 == s { print toupper($1) }')
    [ -n "$a" ] || { echo "FAIL: $1 has no symbol $2"; fail=1; }
    echo "0x$a"
}
# image, exit code, then the text the output must hold, with @SYMBOL for its address.
while read -r image code text; do
    want=$text
    while [[ $want =~ @([a-z_0-9]+) ]]; do
        want=${want//"${BASH_REMATCH[0]}"/$(address "$image" "${BASH_REMATCH[1]}")}
    done
    expect "$code" "$image" --elf "$images/$image.elf" --seconds 0.01
    [[ $out == *"$want"* ]] || { echo "FAIL: $image: the output lacks '$want':"; echo "$out"; fail=1; }
done <<'CASES'
fault_handler_fault 3 the core locked up at PC @handler_load: Invalid memory read (UC_ERR_READ_UNMAPPED) of 0x30000000 in the hard-fault handler
fault_stack_outside_ram 3 the core locked up at PC @first_push: the exception frame cannot be stacked below SP 0x30000000
fault_stack_in_flash 3 the core locked up at PC @first_push: the exception frame cannot be stacked below SP 0x08001000
fault_return_frame_outside_ram 3 the core locked up at PC @bad_return: the exception frame at 0x30000000 cannot be unstacked
fault_hard_fault_arm_state 3 the core locked up at PC @hardfault: an instruction without the Thumb state (the vector's Thumb bit clear) in the hard-fault handler
fault_reset_arm_state 0 the core is in the hard-fault handler (@hardfault); the stacked PC is @reset
fault_irq_arm_state 0 the core is in the hard-fault handler (@hardfault); the stacked PC is @irq0
CASES
exit $fail
