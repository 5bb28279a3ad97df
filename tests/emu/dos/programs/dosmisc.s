# Small answers: 02h leaves the character in AL; 09h leaves AL; an unknown function (F5h) clears AL
# and leaves the carry as it was, set or clear; 30h is DOS 5.00; 19h is drive C:; 44h 00h on
# handles 0 and 2 (CON); 49h on a block already freed succeeds, on no block fails (9); 4Dh before
# any child; 0Bh with no key waiting.
.code16
.globl _start
_start:
    jmp main
.include "print.inc"
dollar: .ascii "$"
main:
    movw $0x0200, %ax
    movb $'A, %dl
    int $0x21
    call put_hex16
    call put_crlf
    movw $0x0900, %ax
    movw $dollar, %dx
    int $0x21
    call put_hex16
    call put_crlf
    stc
    movw $0xF512, %ax
    int $0x21
    result
    clc
    movw $0xF512, %ax
    int $0x21
    result
    call put_crlf
    movw $0x3000, %ax
    int $0x21
    call put_hex16
    movw %bx, %ax
    call put_hex16
    movw %cx, %ax
    call put_hex16
    call put_crlf
    movw $0x1900, %ax
    int $0x21
    call put_hex16
    call put_crlf
    movw $0x4400, %ax
    xorw %bx, %bx
    int $0x21
    pushf
    movw %dx, %ax
    call put_hex16
    popw %ax
    call put_carry
    movw $0x4400, %ax
    movw $2, %bx
    int $0x21
    pushf
    movw %dx, %ax
    call put_hex16
    popw %ax
    call put_carry
    call put_crlf
    movw $0x4A00, %ax           # 4 KiB kept, the rest free for 48h
    movw $0x100, %bx
    int $0x21
    movw $0x4800, %ax
    movw $0x10, %bx
    int $0x21
    movw %ax, %es
    movw $0x4900, %ax
    int $0x21
    result
    movw $0x4900, %ax
    int $0x21
    result
    movw $0x1234, %ax
    movw %ax, %es
    movw $0x4900, %ax
    int $0x21
    result
    call put_crlf
    movw $0x4D00, %ax
    int $0x21
    call put_hex16
    call put_crlf
    movw $0x0B00, %ax
    int $0x21
    call put_hex16
    call put_crlf
    movw $0x4C00, %ax
    int $0x21
