# The processor class test the program makes (PUSH SP), and 386 instructions g++ -m16 emits:
# 32-bit registers, MOVZX, IMUL with an immediate, 32-bit addressing off ESP. Exit status: 0 when
# every result is right, else the number of the first wrong one.
.code16
.globl _start
_start:
    movw $1, %cx
    pushw %sp
    popw %ax
    movw %sp, %bx
    cmpw %ax, %bx            # an 80286 or later pushes SP as it was
    jne fail
    incw %cx
    movl $0x12345678, %eax
    movzbl %al, %edx
    imull $3, %edx, %edx
    cmpl $0x168, %edx
    jne fail
    incw %cx
    movzwl %sp, %esp
    pushl %eax
    movl (%esp), %ebx
    popl %eax
    cmpl %eax, %ebx
    jne fail
    movw $0x4C00, %ax
    int $0x21
fail:
    movb %cl, %al
    movb $0x4C, %ah
    int $0x21
