# DOS function 09h on a segment that holds no '$' (fresh memory: zeros throughout).
.code16
.globl _start
_start:
    movw $0x5000, %ax
    movw %ax, %ds
    xorw %dx, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4C00, %ax
    int $0x21
