# How many REP string instructions fit in one timer tick, spinning on the BIOS's tick count: first
# REP LODSB of 65535 bytes, then REPNE SCASB that finds its byte after 1001 (and stops there).
# Writes both counts as two hex bytes ("02 6D\r\n"), each at most FFh, and ends with code 0.
.code16
.globl _start
_start:
    cld
    sti
    movw $0x40, %ax
    movw %ax, %es                   # the BIOS's data: the tick count at 006Ch
    movw $lods_round, %bx
    call count_per_tick
    call put_hex
    movb $' ', %dl
    movb $2, %ah
    int $0x21
    movw $scas_round, %bx
    call count_per_tick
    call put_hex
    movw $line_end, %dx
    movb $9, %ah
    int $0x21
    movw $0x4C00, %ax
    int $0x21

# Calls BX from one tick's edge until the count changes; AL: how many times (at most 255).
count_per_tick:
    movw %es:0x6C, %dx
1:  cmpw %es:0x6C, %dx
    je 1b
    movw %es:0x6C, %dx
    movw $0, rounds
2:  call *%bx
    incw rounds
    cmpw %es:0x6C, %dx
    je 2b
    movw rounds, %ax
    cmpw $255, %ax
    jbe 3f
    movw $255, %ax
3:  ret

lods_round:
    xorw %si, %si
    movw $0xFFFF, %cx
    rep lodsb
    ret

scas_round:
    pushw %es
    pushw %ds
    popw %es
    movw $haystack, %di
    movb $0x5A, %al
    movw $0xFFFF, %cx
    repne scasb
    popw %es
    ret

# AL as two hex digits.
put_hex:
    pushw %ax
    shrb $4, %al
    call put_digit
    popw %ax
put_digit:
    andb $0x0F, %al
    addb $'0', %al
    cmpb $'9', %al
    jbe 1f
    addb $'A' - '9' - 1, %al
1:  movb %al, %dl
    movb $2, %ah
    int $0x21
    ret

line_end: .ascii "\r\n$"
rounds:   .word 0
haystack:
    .fill 1000, 1, 0
    .byte 0x5A
