# Handles 1 to 4 each written: standard output gets "out" alone; handle 2 goes to the screen, and
# AUX and PRN take their bytes and show them nowhere.
.code16
.globl _start
_start:
    movw $1, %bx
    movw $text, %dx
1:  movw $0x4000, %ax
    movw $5, %cx
    int $0x21
    addw $5, %dx
    incw %bx
    cmpw $5, %bx
    jb 1b
    movw $0x4C00, %ax
    int $0x21
text: .ascii "out\r\nerr\r\naux\r\nprn\r\n"
