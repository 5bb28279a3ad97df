# The vector table at the start: 60h (a vector for programs) is 0000:0000, and for each vector a '0'
# when it is 0000:0000, else a '1': 00h-5Fh, then 60h-65h, 68h-6Fh and 78h-7Fh (66h, 67h and
# 70h-77h set otherwise in DOSBox: docs/dos.md), then 80h-FFh, 32 to a line.
.code16
.globl _start
_start:
    jmp main
.include "print.inc"
# CX vectors from the one at ES:SI
put_zero_map:
1:  movw %es:(%si), %ax
    orw %es:2(%si), %ax
    movb $'0, %al
    jz 2f
    movb $'1, %al
2:  call put_char
    addw $4, %si
    loop 1b
    ret
.macro map first, count
    movw $\first * 4, %si
    movw $\count, %cx
    call put_zero_map
.endm
main:
    movw $0x3560, %ax
    int $0x21
    movw %es, %ax
    call put_hex16
    movw %bx, %ax
    call put_hex16
    call put_crlf
    xorw %ax, %ax
    movw %ax, %es
    map 0x00, 32
    call put_crlf
    map 0x20, 32
    call put_crlf
    map 0x40, 32
    call put_crlf
    map 0x60, 6
    movb $' , %al
    call put_char
    map 0x68, 8
    movb $' , %al
    call put_char
    map 0x78, 8
    call put_crlf
    map 0x80, 32
    call put_crlf
    map 0xA0, 32
    call put_crlf
    map 0xC0, 32
    call put_crlf
    map 0xE0, 32
    call put_crlf
    movw $0x4C00, %ax
    int $0x21
