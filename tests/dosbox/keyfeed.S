// KEYFEED.COM: a resident helper for the DOSBox check, which has no keyboard. Every few timer
// ticks it puts an Enter key into the BIOS keyboard buffer (INT 16h, 05h), so a program waiting at
// "Type a key to continue..." goes on.
    .code16
    .text
    .globl _start
_start:
    jmp install

#define TICKS_PER_KEY 4

previous_1c:
    .word 0, 0
countdown:
    .word TICKS_PER_KEY

user_tick:
    decw %cs:countdown
    jnz 1f
    movw $TICKS_PER_KEY, %cs:countdown
    pushw %ax
    pushw %cx
    movb $0x05, %ah
    movw $0x1C0D, %cx
    int $0x16
    popw %cx
    popw %ax
1:  ljmp *%cs:previous_1c

install:
    movw $0x351C, %ax
    int $0x21
    movw %bx, previous_1c
    movw %es, previous_1c + 2
    movw $0x251C, %ax
    movw $user_tick, %dx
    int $0x21
    movw $install + 15, %dx
    shrw $4, %dx
    movw $0x3100, %ax
    int $0x21

    .section .note.GNU-stack, "", @progbits
