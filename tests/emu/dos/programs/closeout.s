# Handle 1 closed (3Eh): writing to it is error 6, the next file opened gets handle 1, and the
# character functions then write to that file; 46h puts standard output back.
.code16
.globl _start
_start:
    jmp main
.include "print.inc"
before: .ascii "before\r\n"
name:   .asciz "OUT.TMP"
saved:  .word 0
r_close: .word 0, 0
r_write: .word 0, 0
r_open:  .word 0, 0
main:
    movw $0x4000, %ax
    movw $1, %bx
    movw $8, %cx
    movw $before, %dx
    int $0x21
    movw $0x4500, %ax           # standard output kept in another handle
    movw $1, %bx
    int $0x21
    movw %ax, saved
    movw $0x3E00, %ax
    movw $1, %bx
    int $0x21
    pushf
    movw %ax, r_close
    popw r_close + 2
    movw $0x4000, %ax           # a write to the closed handle
    movw $1, %bx
    movw $8, %cx
    movw $before, %dx
    int $0x21
    pushf
    movw %ax, r_write
    popw r_write + 2
    movw $0x3C00, %ax           # a file created now gets the lowest free handle
    xorw %cx, %cx
    movw $name, %dx
    int $0x21
    pushf
    movw %ax, r_open
    popw r_open + 2
    movw $0x0200, %ax           # 02h writes to handle 1, now the file
    movb $'Q, %dl
    int $0x21
    movw $0x3E00, %ax
    movw $1, %bx
    int $0x21
    movw $0x4600, %ax           # standard output back
    movw saved, %bx
    movw $1, %cx
    int $0x21
    result
    call put_crlf
    movw r_close, %ax
    call put_hex16
    movw r_close + 2, %ax
    call put_carry
    movw r_write, %ax
    call put_hex16
    movw r_write + 2, %ax
    call put_carry
    movw r_open, %ax
    call put_hex16
    movw r_open + 2, %ax
    call put_carry
    call put_crlf
    movw $0x3D00, %ax           # what the file got
    movw $name, %dx
    int $0x21
    movw %ax, %bx
    pushw %bx
    movw $0x3F00, %ax
    movw $8, %cx
    movw $r_write, %dx
    int $0x21
    result
    movb $0, r_write + 1
    movw $r_write, %si
    call put_text
    popw %bx
    movw $0x3E00, %ax
    int $0x21
    movw $0x4100, %ax
    movw $name, %dx
    int $0x21
    call put_crlf
    movw $0x4C00, %ax
    int $0x21
