# The processor test of DOS programs that take invalid opcode (INT 6): with its own INT 6 handler,
# an 80386 instruction (MOVZX) and then an 80486 one (BSWAP). Exit status: 2 when the 386 one
# traps (an 80286), 3 when only the 486 one does (an 80386), 4 when neither does. The handler
# steps over the instruction that trapped; the old vector is given back before the end.
.code16
.globl _start
_start:
    movw $0x3506, %ax        # the old INT 6 vector, into ES:BX
    int $0x21
    movw %bx, old_off
    movw %es, old_seg
    movw $0x2506, %ax
    movw $handler, %dx
    int $0x21
    movb $2, status
    movw $3, skip
    movzbw %al, %ax          # 0F B6 C0
    cmpb $0, trapped
    jne done
    movb $3, status
    bswap %eax               # 66 0F C8, the same length
    cmpb $0, trapped
    jne done
    movb $4, status
done:
    pushw %ds
    movw $0x2506, %ax
    movw old_off, %dx
    movw old_seg, %ds
    int $0x21
    popw %ds
    movb status, %al
    movb $0x4C, %ah
    int $0x21

handler:
    pushw %bp
    movw %sp, %bp
    pushw %ax
    movw %cs:skip, %ax
    addw %ax, 2(%bp)         # the return address is the faulting instruction's
    movb $1, %cs:trapped
    popw %ax
    popw %bp
    iret

status:  .byte 0
trapped: .byte 0
skip:    .word 0
old_off: .word 0
old_seg: .word 0
