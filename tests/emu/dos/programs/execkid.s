# The child EXECPAR runs: writes its command tail between < and >, whether its PSP is its code
# segment (62h), then ends with 2Ah.
.code16
.globl _start
_start:
    jmp main
.include "print.inc"
main:
    movb $'<, %al
    call put_char
    movw $0x81, %si
    xorw %cx, %cx
    movb 0x80, %cl
1:  lodsb
    call put_char
    loop 1b
    movb $'>, %al
    call put_char
    movw $0x6200, %ax
    int $0x21
    movw %bx, %ax
    movw %cs, %dx
    subw %dx, %ax
    call put_hex16
    call put_crlf
    movw $0x4C2A, %ax
    int $0x21
