# Sets the master 8259 level-triggered with only the timer's line open and waits with interrupts on:
# IRQ 0 stays high for half of each tick, so it is taken again and again as long as it is high.
.code16
.globl _start
_start:
    cli
    movb $0x19, %al     # ICW1: level-triggered, cascade, ICW4 follows
    outb %al, $0x20
    movb $0x08, %al     # ICW2: vectors 08h-0Fh
    outb %al, $0x21
    movb $0x04, %al     # ICW3: the slave on line 2
    outb %al, $0x21
    movb $0x01, %al     # ICW4: 8086 mode
    outb %al, $0x21
    movb $0xFE, %al     # OCW1: only IRQ 0
    outb %al, $0x21
    sti
1:  jmp 1b
