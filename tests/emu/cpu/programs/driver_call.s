# Finds the resident driver through INT 2Fh, asks it for its entry table, calls entry 7 (inputs)
# and entry 2 (get level of input 0) far, and ends with inputs * 4 + (level == 0) as exit status.
.code16
.globl _start
_start:
    movw $0xBC03, %ax
    int $0x2F
    movw %bx, %si
    movw %dx, %es
    lcall *%es:28(%si)       # entry 7
    movw %bx, %di
    xorw %bx, %bx
    lcall *%es:8(%si)        # entry 2, BX = input 0
    shlw $2, %di
    cmpw $0, %ax
    jne 1f
    incw %di
1:  movw %di, %ax
    movb $0x4C, %ah
    int $0x21
