# The video BIOS's eight text pages: 02h/03h take the page in BH; 0Eh writes on the page shown
# whatever BH holds (as DOSBox's BIOS does); 05h shows another page (0Fh gives it in BH, 0040:004E
# its offset); 08h/09h take BH. The answers are kept and written at the end, once page 0 is shown
# again (standard output is drawn on the page shown).
.code16
.globl _start
_start:
    jmp main
.include "print.inc"
answers: .fill 16, 2, 0
.macro keep
    movw %ax, (%di)
    addw $2, %di
.endm
.macro cursor page
    movw $0x0300, %ax
    movb $\page, %bh
    int $0x10
    movw %dx, %ax
    keep
.endm
.macro cell page, row, col
    pushw %ds
    movw $0xB800 + \page * 0x100, %ax
    movw %ax, %ds
    movw (\row * 80 + \col) * 2, %ax
    popw %ds
    keep
.endm
main:
    movw $answers, %di
    movw $0x0003, %ax
    int $0x10
    movw $0x0200, %ax           # page 7's cursor to row 5, column 10
    movb $7, %bh
    movw $0x050A, %dx
    int $0x10
    cursor 7
    cursor 0
    movw $0x0E5A, %ax           # 'Z' with BH = 7, page 0 shown
    movb $7, %bh
    int $0x10
    cursor 7
    cursor 0
    cell 7, 5, 10
    cell 0, 0, 0
    movw $0x0F00, %ax
    int $0x10
    movb %bh, %al
    movb $0, %ah
    keep
    movw $0x0507, %ax           # page 7 shown
    int $0x10
    movw $0x0F00, %ax
    int $0x10
    movb %bh, %al
    movb $0, %ah
    keep
    pushw %ds
    movw $0x40, %ax
    movw %ax, %ds
    movw 0x4E, %ax
    popw %ds
    keep
    movw $0x0E59, %ax           # 'Y', BH = 0: on page 7, the one shown
    movb $0, %bh
    int $0x10
    cell 7, 5, 10
    cursor 7
    movw $0x0500, %ax           # page 0 again
    int $0x10
    movw $0x0957, %ax           # 'W' in 1Eh at page 7's cursor
    movw $0x071E, %bx
    movw $1, %cx
    int $0x10
    cell 7, 5, 11
    movw $0x0800, %ax
    movb $7, %bh
    int $0x10
    keep
    movw $answers, %si
1:  lodsw
    call put_hex16
    cmpw %di, %si
    jb 1b
    call put_crlf
    movw $0x4C00, %ax
    int $0x21
