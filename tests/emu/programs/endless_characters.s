# Writes one character after another with DOS function 02h, for ever.
.code16
.globl _start
_start:
    movb $0x02, %ah
    movb $'x, %dl
1:  int $0x21
    jmp 1b
