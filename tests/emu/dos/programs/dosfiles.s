# Files on drive C: and the standard handles: create, write, seek, read, duplicate, close, open
# for reading and writing by a name with the drive, writing where only reading was asked for, the
# errors of a missing file and of bad handles, delete, and writes to AUX and PRN (handles 3, 4).
# Each call's AX and carry on a line per step.
.code16
.globl _start
_start:
    jmp main
.include "print.inc"
name:   .asciz "TEST.TMP"
name2:  .asciz "c:\\TEST.TMP"
none:   .asciz "NOFILE.XYZ"
data:   .ascii "0123456789"
buffer: .fill 16, 1, '.'
handle: .word 0
main:
    # create
    movw $0x3C00, %ax
    xorw %cx, %cx
    movw $name, %dx
    int $0x21
    movw %ax, handle
    result
    # write 10
    movw $0x4000, %ax
    movw handle, %bx
    movw $10, %cx
    movw $data, %dx
    int $0x21
    result
    # seek to 2 from the start
    movw $0x4200, %ax
    movw handle, %bx
    xorw %cx, %cx
    movw $2, %dx
    int $0x21
    result
    movw %dx, %ax
    call put_hex16
    # read 4
    movw $0x3F00, %ax
    movw handle, %bx
    movw $4, %cx
    movw $buffer, %dx
    int $0x21
    result
    call put_crlf
    movw $buffer, %si
    movb $0, buffer+4
    call put_text
    call put_crlf
    # seek to the end: size
    movw $0x4202, %ax
    movw handle, %bx
    xorw %cx, %cx
    xorw %dx, %dx
    int $0x21
    result
    call put_crlf
    # dup
    movw $0x4500, %ax
    movw handle, %bx
    int $0x21
    pushw %ax
    result
    # close the original
    movw $0x3E00, %ax
    movw handle, %bx
    int $0x21
    result
    # close it again
    movw $0x3E00, %ax
    movw handle, %bx
    int $0x21
    result
    popw %bx
    # the dup still works: seek 0 and read 3
    pushw %bx
    movw $0x4200, %ax
    xorw %cx, %cx
    xorw %dx, %dx
    int $0x21
    popw %bx
    pushw %bx
    movw $0x3F00, %ax
    movw $3, %cx
    movw $buffer, %dx
    int $0x21
    result
    popw %bx
    movw $0x3E00, %ax
    int $0x21
    result
    call put_crlf
    # open read/write by a drive-qualified name, overwrite at 5
    movw $0x3D02, %ax
    movw $name2, %dx
    int $0x21
    movw %ax, handle
    result
    movw $0x4200, %ax
    movw handle, %bx
    xorw %cx, %cx
    movw $5, %dx
    int $0x21
    movw $0x4000, %ax
    movw handle, %bx
    movw $3, %cx
    movw $data, %dx
    int $0x21
    result
    # read the rest after it
    movw $0x3F00, %ax
    movw handle, %bx
    movw $16, %cx
    movw $buffer, %dx
    int $0x21
    result
    movw $0x3E00, %ax
    movw handle, %bx
    int $0x21
    call put_crlf
    # open read-only, write to it
    movw $0x3D00, %ax
    movw $name, %dx
    int $0x21
    movw %ax, handle
    result
    movw $0x4000, %ax
    movw handle, %bx
    movw $1, %cx
    movw $data, %dx
    int $0x21
    result
    movw $0x3F00, %ax
    movw handle, %bx
    movw $16, %cx
    movw $buffer, %dx
    int $0x21
    result
    movb $0, buffer+10
    movw $buffer, %si
    call put_text
    movw $0x3E00, %ax
    movw handle, %bx
    int $0x21
    call put_crlf
    # errors: open a missing file, close a bad handle, read handle 99
    movw $0x3D00, %ax
    movw $none, %dx
    int $0x21
    result
    movw $0x3E00, %ax
    movw $15, %bx
    int $0x21
    result
    movw $0x3F00, %ax
    movw $99, %bx
    movw $1, %cx
    movw $buffer, %dx
    int $0x21
    result
    call put_crlf
    # delete, then delete again
    movw $0x4100, %ax
    movw $name, %dx
    int $0x21
    result
    movw $0x4100, %ax
    movw $name, %dx
    int $0x21
    result
    call put_crlf
    # write to handles 3 and 4, read from 3
    movw $0x4000, %ax
    movw $3, %bx
    movw $2, %cx
    movw $data, %dx
    int $0x21
    result
    movw $0x4000, %ax
    movw $4, %bx
    movw $2, %cx
    movw $data, %dx
    int $0x21
    result
    call put_crlf
    movw $0x4C00, %ax
    int $0x21
