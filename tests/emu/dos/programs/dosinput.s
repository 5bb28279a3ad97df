# Console input through DOS with keys typed ahead (put into the BIOS's buffer with INT 16h 05h):
# 3Fh on handle 0 reads a line, echoed to the screen, "hello\r\n" in all, and hands it out over two
# reads; 01h reads a key and echoes it to the screen; 0Ah reads a line into its buffer, echoing it
# to standard output. Standard output gets the answers (and 0Ah's echo), never the screen's echo.
.code16
.globl _start
_start:
    jmp main
.include "print.inc"
keys1:  .asciz "hello\r"
keys2:  .asciz "x"
keys3:  .asciz "abc\r"
buffer: .fill 16, 1, 0
line:   .byte 20, 0
        .fill 22, 1, 0
main:
    movw $keys1, %si
    call stuff
    # a read of 3, then the rest
    movw $0x3F00, %ax
    xorw %bx, %bx
    movw $3, %cx
    movw $buffer, %dx
    int $0x21
    result
    movw $0x3F00, %ax
    xorw %bx, %bx
    movw $16, %cx
    movw $buffer + 3, %dx
    int $0x21
    result
    call put_crlf
    movw $buffer, %si
    movw $8, %cx
1:  lodsb
    movb $0, %ah
    call put_hex16
    loop 1b
    call put_crlf
    # 01h
    movw $keys2, %si
    call stuff
    movw $0x0100, %ax
    int $0x21
    call put_hex16
    call put_crlf
    # 0Ah
    movw $keys3, %si
    call stuff
    movw $0x0A00, %ax
    movw $line, %dx
    int $0x21
    call put_crlf
    movw line, %ax
    call put_hex16
    movw line + 2, %ax
    call put_hex16
    movw line + 4, %ax
    call put_hex16
    call put_crlf
    movw $0x4C00, %ax
    int $0x21
