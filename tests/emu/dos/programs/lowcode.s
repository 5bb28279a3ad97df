# Code copied below the program, into DOS's communication area at 0050:0000, and called there.
.code16
.globl _start
_start:
    jmp main
.include "print.inc"
routine:
    movw $0x1234, %ax
    lret
routine_end:
target: .word 0x0000, 0x0050
main:
    movw $0x0050, %ax
    movw %ax, %es
    xorw %di, %di
    movw $routine, %si
    movw $routine_end - routine, %cx
    cld
    rep movsb
    xorw %ax, %ax
    lcall *target
    call put_hex16
    call put_crlf
    movw $0x4C00, %ax
    int $0x21
