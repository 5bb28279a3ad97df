// SRND.COM's machine code that C++ cannot express: the start, the entry code of the program's
// routines (far-called and interrupt), the far call out with a register set, and the INT n stubs.
// Real mode, 16-bit; the compiled program is 386 code with 32-bit registers and 32-bit near calls
// (calll/retl), so everything here keeps the high halves of the registers it does not own.

    .code16

#define SLOT_BYTES 16
#define SLOT_COUNT 15
#define SLICE_BYTES 0x400

// --- 0100h: the start, and the routine slots at 0110h-01FFh ----------------------------------------
// A slot is filled by pc::code_address: "push routine; jmp far PSP:entry". The slots start at
// PSP+10h:0010h, so with the PSP at 0D00 the program's routines are at 0D10:0010, 0D10:0020, ...
    .section .com_header, "awx"
    .globl _start
_start:
    jmp pc16_start
    .balign SLOT_BYTES, 0x90
    .globl pc16_slots
pc16_slots:
    .fill SLOT_COUNT * SLOT_BYTES, 1, 0xCC

    .text

pc16_start:
    cld
    // Keep the block the program needs (810h paragraphs) and give the rest back, so DOS's 48h hands
    // out memory from the paragraph after it. ES is the PSP's at the start of a .COM.
    movw $0x4A00, %ax
    movw $PC16_BLOCK_PARAGRAPHS, %bx
    int $0x21
    jc 1f
    movl $PC16_INTERRUPT_STACK, %esp
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    // The C runtime's scratch space and state at the bottom of the data block start as zeros, as
    // they are in a freshly loaded image of the host build (pc/runtime_data.h).
    movw $PC16_DATA_BLOCK, %di
    movw $PC16_RUNTIME_DATA_BYTES, %cx
    rep stosb
    calll pc16_main
    // pc16_main ends through DOS and does not come back.
1:  movw $no_memory_text, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4CFF, %ax
    int $0x21

no_memory_text:
    .ascii "Not enough memory\r\n$"

// --- the entry code of the program's routines ----------------------------------------------------
// (pc16/routine_entry.inc), on the interrupt stack's slices for routines entered from a foreign stack.
#include "pc16/routine_entry.inc"

    .globl pc16_far_entry
pc16_far_entry:
    ROUTINE_ENTRY 0, pc16_foreign_sp, PC16_INTERRUPT_STACK, SLICE_BYTES
    ROUTINE_EXIT 0

    .globl pc16_interrupt_entry
pc16_interrupt_entry:
    ROUTINE_ENTRY 1, pc16_foreign_sp, PC16_INTERRUPT_STACK, SLICE_BYTES
    ROUTINE_EXIT 1

    .data
    .globl pc16_foreign_sp
pc16_foreign_sp:
    .word PC16_DATA_BLOCK
    .text

// --- far calls out -------------------------------------------------------------------------------
// void pc16_far_call(pc::Regs* regs, uint16_t off, uint16_t seg, uint16_t push_flags): the registers
// loaded from regs (flags aside), a far call to seg:off (with the flags pushed first when push_flags,
// as INT and a chaining handler do), and every register stored back into regs, flags included.
    .globl pc16_far_call
pc16_far_call:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushw %ds
    pushw %es
    pushw 16(%bp)               // the target, as a far pointer at -20(%bp)
    pushw 12(%bp)
    movw 8(%bp), %bx
    pushw %bx                   // regs, at -22(%bp)
    movw 4(%bx), %cx
    movw 6(%bx), %dx
    movw 8(%bx), %si
    movw 10(%bx), %di
    movw 14(%bx), %es
    pushw 12(%bx)
    movw 20(%bp), %ax
    testw %ax, %ax
    movw 0(%bx), %ax
    movw 2(%bx), %bx
    popw %ds
    jz 1f
    pushfw
1:  lcallw *-20(%bp)
    pushfw
    pushw %ds
    pushw %bx
    movw %ss, %bx
    movw %bx, %ds
    movw -22(%bp), %bx
    movw %ax, 0(%bx)
    movw %cx, 4(%bx)
    movw %dx, 6(%bx)
    movw %si, 8(%bx)
    movw %di, 10(%bx)
    movw %es, 14(%bx)
    popw 2(%bx)
    popw 12(%bx)
    popw 16(%bx)
    leal -16(%ebp), %esp
    popw %es
    popw %ds
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl

// --- INT n ---------------------------------------------------------------------------------------
// pc::int86 far-calls stub n: "INT n; RETF". A real INT instruction, so whoever watches the processor
// sees the program's own INT n.
    .globl pc16_int_stubs
pc16_int_stubs:
    .set n, 0
    .rept 256
    .byte 0xCD, n, 0xCB
    .set n, n + 1
    .endr

    .section .note.GNU-stack, "", @progbits
