# A child EXECPAR runs that stays resident (31h) with its PSP's 16 paragraphs and code 7.
.code16
.globl _start
_start:
    movw $0x3107, %ax
    movw $0x10, %dx
    int $0x21
