# Writes the same 512 bytes to standard output with DOS function 40h, for ever.
.code16
.globl _start
_start:
    movw $text, %dx
    movw $512, %cx
    movw $1, %bx
1:  movb $0x40, %ah
    int $0x21
    jmp 1b
text:
    .fill 510, 1, 'y'
    .byte 13, 10
