# Folders on drive C:: 39h makes one, 3Bh goes in, 47h says where, a file made by "..\" lands in
# the root, ".." at the root stays at the root, "\" goes back to it, 3Ah removes the folder, and a
# folder that is not there is error 3.
.code16
.globl _start
_start:
    jmp main
.include "print.inc"
sub:     .asciz "SUBDIR"
up:      .asciz ".."
root:    .asciz "\\"
upfile:  .asciz "..\\UP.TMP"
rootfile: .asciz "UP.TMP"
subfile: .asciz "SUBDIR\\UP.TMP"
nosuch:  .asciz "NOSUCH\\X.TMP"
where:   .fill 66, 1, 0
.macro call_with fn, name
    movw $\fn, %ax
    movw $\name, %dx
    int $0x21
    result
.endm
# 47h into `where`, written between brackets
put_where:
    movw $0x4700, %ax
    xorb %dl, %dl
    movw $where, %si
    int $0x21
    movb $'[, %al
    call put_char
    movw $where, %si
    call put_text
    movb $'], %al
    call put_char
    movb $' , %al
    call put_char
    ret
main:
    call_with 0x3900, sub
    call_with 0x3900, sub
    call_with 0x3B00, sub
    call put_where
    call put_crlf
    movw $0x3C00, %ax
    xorw %cx, %cx
    movw $upfile, %dx
    int $0x21
    movw %ax, %bx
    movw $0x3E00, %ax
    int $0x21
    call_with 0x3B00, up
    call put_where
    call_with 0x3B00, up
    call put_where
    call put_crlf
    call_with 0x3D00, rootfile
    movw %ax, %bx
    movw $0x3E00, %ax
    int $0x21
    call_with 0x3D00, subfile
    call_with 0x3B00, sub
    call_with 0x3B00, root
    call put_where
    call put_crlf
    call_with 0x4100, rootfile
    call_with 0x3A00, sub
    call_with 0x3A00, sub
    call_with 0x3D00, nosuch
    call_with 0x3B00, nosuch
    call put_crlf
    movw $0x4C00, %ax
    int $0x21
