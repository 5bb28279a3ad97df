# Hooks IRQ 0 (vector 08h) with its own handler that counts and chains to the BIOS's (flags pushed
# and a far call), waits for two ticks by spinning on memory and two more halted, gives the vector
# back and ends with the count as its exit status.
.code16
.globl _start
_start:
    movw $0x3508, %ax
    int $0x21
    movw %bx, old_off
    movw %es, old_seg
    movw $handler, %dx
    movw $0x2508, %ax
    int $0x21
    sti
1:  cmpw $2, count
    jb 1b
2:  hlt
    cmpw $4, count
    jb 2b
    cli
    pushw %ds
    movw old_off, %dx
    movw old_seg, %ds
    movw $0x2508, %ax
    int $0x21
    popw %ds
    sti
    movb count, %al
    movb $0x4C, %ah
    int $0x21

handler:
    incw %cs:count
    pushf
    lcall *%cs:old_off
    iret

count:   .word 0
old_off: .word 0
old_seg: .word 0
