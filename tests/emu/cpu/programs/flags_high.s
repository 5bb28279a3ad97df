# FLAGS' bits 12-15 as PUSHF shows them, the classic processor test: exit status = the high nibble
# after POPF of 0000h (in bits 0-3) and after POPF of F000h (in bits 4-7). An 8086 gives FFh (always
# set), an 80286 00h (always clear in real mode), an 80386 70h (IOPL and NT as written).
.code16
.globl _start
_start:
    xorw %ax, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    movb %ah, %bl
    movb $4, %cl
    shrb %cl, %bl
    movw $0xF000, %ax
    pushw %ax
    popfw
    pushfw
    popw %ax
    andb $0xF0, %ah
    orb %ah, %bl
    xorw %ax, %ax            # IOPL and NT back to 0 before the end
    pushw %ax
    popfw
    movb %bl, %al
    movb $0x4C, %ah
    int $0x21
