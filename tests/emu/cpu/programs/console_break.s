# Hooks INT 23h, the console break, with a handler that counts and returns (DOS then restarts the
# function); reads a key with 08h and ends with the key plus the count as its exit status.
.code16
.globl _start
_start:
    movw $handler, %dx
    movw $0x2523, %ax
    int $0x21
    movb $0x08, %ah
    int $0x21
    addb breaks, %al
    movb $0x4C, %ah
    int $0x21
handler:
    incb %cs:breaks
    iret
breaks: .byte 0
