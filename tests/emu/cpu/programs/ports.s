# Writes a $-string through DOS, writes the master 8259's mask and reads it back, moves a word
# through a port nobody decodes, and ends with the mask it read as its exit status.
.code16
.globl _start
_start:
    movw $text, %dx
    movb $0x09, %ah
    int $0x21
    movb $0xB8, %al
    outb %al, $0x21
    xorb %al, %al
    inb $0x21, %al
    movb %al, %bl
    movw $0x1234, %ax
    movw $0x02E0, %dx
    outw %ax, %dx
    inw %dx, %ax
    cmpw $0xFFFF, %ax        # nothing decodes port 2E0h: the bus floats high
    jne 1f
    movb %bl, %al
    movb $0x4C, %ah
    int $0x21
1:  movw $0x4C01, %ax
    int $0x21
text:
    .ascii "ports\r\n$"
