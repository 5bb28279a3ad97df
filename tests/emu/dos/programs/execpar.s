# Exec (4Bh 00h) of EXECKID.COM with a command tail, after giving memory back (4Ah); then 4Dh, the
# child's return code (normal end, 2Ah); then Exec of a file that is not there (error 2); then of
# EXECRES.COM, which stays resident (4Dh: type 3, code 7). The child writes through the handles it
# inherited.
.code16
.globl _start
_start:
    jmp main
.include "print.inc"
child:  .asciz "EXECKID.COM"
nofile: .asciz "NOKID.COM"
resident: .asciz "EXECRES.COM"
tail:   .byte 6
        .ascii " a b c\r"
params: .word 0                 # the environment: the parent's
        .word tail, 0           # the command tail (its segment filled in)
        .word 0xFFFF, 0xFFFF    # no FCBs
        .word 0xFFFF, 0xFFFF
main:
    movw $0x4A00, %ax
    movw $0x100, %bx
    int $0x21
    pushf
    popw %ax
    call put_carry
    call put_crlf
    movw %cs, params + 4
    movw $0x4B00, %ax
    movw $child, %dx
    movw $params, %bx
    pushw %ds
    popw %es
    int $0x21
    result
    movw $0x4D00, %ax
    int $0x21
    call put_hex16
    call put_crlf
    movw $0x4B00, %ax
    movw $nofile, %dx
    movw $params, %bx
    int $0x21
    result
    call put_crlf
    movw $0x4B00, %ax
    movw $resident, %dx
    movw $params, %bx
    int $0x21
    result
    movw $0x4D00, %ax
    int $0x21
    call put_hex16
    call put_crlf
    movw $0x4C00, %ax
    int $0x21
