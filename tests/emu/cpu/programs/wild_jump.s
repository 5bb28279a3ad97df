# Jumps into DOS's segment where DOS has no routine.
.code16
.globl _start
_start:
    ljmp $0x0070, $0x0008
