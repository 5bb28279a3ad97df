// SRND.COM's machine code that C++ cannot express: the start, the entry code of the program's
// routines (far-called and interrupt), the far call out with a register set, and the INT n stubs.
// Real mode, 16-bit; the compiled program is 386 code with 32-bit registers and 32-bit near calls
// (calll/retl), so everything here keeps the high halves of the registers it does not own.

    .code16

#define SLOT_BYTES 16
#define SLOT_COUNT 15
#define SLICE_BYTES 0x400
// The arithmetic flags a far-called routine hands back (CF PF AF ZF SF OF).
#define STATUS_FLAGS 0x08D5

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
// On entry, from a slot: the routine's offset, the return address, and for an interrupt the flags.
// The caller's registers are pushed on the caller's stack (the frame below), the routine runs on the
// program's own stack with DS = ES = SS = CS, and the caller's registers are popped on the way out.
// A routine entered from a foreign stack (an interrupt in DOS, the BIOS or the driver) runs on the
// next slice of the interrupt stack, so nested entries from foreign stacks never share one.
//
// Caller frame, from the caller's SP after the pushes (F_FLAGS_NOW: the FLAGS at entry):
#define F_ES 0
#define F_DS 2
#define F_EDI 4
#define F_ESI 8
#define F_EBP 12
#define F_EBX 20
#define F_EDX 24
#define F_ECX 28
#define F_EAX 32
#define F_FLAGS_NOW 36
#define F_GS 38
#define F_FS 40
#define F_ROUTINE 42
#define F_PUSHED_FLAGS 48
// pc::Regs: ax bx cx dx si di ds es flags
#define R_AX 0
#define R_BX 2
#define R_CX 4
#define R_DX 6
#define R_SI 8
#define R_DI 10
#define R_DS 12
#define R_ES 14
#define R_FLAGS 16
#define R_BYTES 18

    .macro ROUTINE_ENTRY interrupt
    pushw %fs                   // peekb and pokeb use FS: an interrupt between its load and its use
    pushw %gs                   // must give it back
    pushfw
    pushal
    pushw %ds
    pushw %es
    movw %ss, %dx               // the caller's stack
    movl %esp, %esi
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    xorw %cx, %cx               // the bytes of interrupt stack this entry takes
    cmpw %ax, %dx
    je 1f
    cli                         // on to the next slice of the interrupt stack
    movzwl pc16_foreign_sp, %ebx
    cmpw $PC16_INTERRUPT_STACK + SLICE_BYTES, %bx
    jbe 2f                      // the last slice is shared rather than overrun
    movw $SLICE_BYTES, %cx
    subw %cx, pc16_foreign_sp
2:  movw %ax, %ss
    movl %ebx, %esp
    jmp 3f
1:  movzwl %sp, %esp
3:  pushw %cx
    pushw %dx
    pushl %esi
    subw $R_BYTES, %sp
    movw %sp, %di
    movw %dx, %ds               // reading the caller's frame; writing our Regs through ES
    .if \interrupt
    xorw %ax, %ax
    movw %ax, %es:R_AX(%di)
    movw %ax, %es:R_BX(%di)
    movw %ax, %es:R_CX(%di)
    movw %ax, %es:R_DX(%di)
    movw %ax, %es:R_SI(%di)
    movw %ax, %es:R_DI(%di)
    movw %ax, %es:R_DS(%di)
    movw %ax, %es:R_ES(%di)
    movw F_PUSHED_FLAGS(%si), %ax
    movw %ax, %es:R_FLAGS(%di)
    .else
    movw F_EAX(%si), %ax
    movw %ax, %es:R_AX(%di)
    movw F_EBX(%si), %ax
    movw %ax, %es:R_BX(%di)
    movw F_ECX(%si), %ax
    movw %ax, %es:R_CX(%di)
    movw F_EDX(%si), %ax
    movw %ax, %es:R_DX(%di)
    movw F_ESI(%si), %ax
    movw %ax, %es:R_SI(%di)
    movw F_EDI(%si), %ax
    movw %ax, %es:R_DI(%di)
    movw F_DS(%si), %ax
    movw %ax, %es:R_DS(%di)
    movw F_ES(%si), %ax
    movw %ax, %es:R_ES(%di)
    movw F_FLAGS_NOW(%si), %ax
    movw %ax, %es:R_FLAGS(%di)
    .endif
    movzwl F_ROUTINE(%si), %ebx
    pushw F_FLAGS_NOW(%si)      // the caller's interrupt flag again (clear in an interrupt)
    movw %es, %ax
    movw %ax, %ds
    popfw
    cld
    movzwl %di, %eax
    pushl %eax
    calll *%ebx
    addl $4, %esp
    movw %sp, %di
    movl R_BYTES(%di), %esi
    movw R_BYTES + 4(%di), %dx
    movw R_BYTES + 6(%di), %cx
    .if \interrupt == 0
    movw %dx, %ds               // the routine's registers become the caller's
    movw %ss:R_AX(%di), %ax
    movw %ax, F_EAX(%si)
    movw %ss:R_BX(%di), %ax
    movw %ax, F_EBX(%si)
    movw %ss:R_CX(%di), %ax
    movw %ax, F_ECX(%si)
    movw %ss:R_DX(%di), %ax
    movw %ax, F_EDX(%si)
    movw %ss:R_SI(%di), %ax
    movw %ax, F_ESI(%si)
    movw %ss:R_DI(%di), %ax
    movw %ax, F_EDI(%si)
    movw %ss:R_DS(%di), %ax
    movw %ax, F_DS(%si)
    movw %ss:R_ES(%di), %ax
    movw %ax, F_ES(%si)
    movw F_FLAGS_NOW(%si), %ax
    andw $~STATUS_FLAGS, %ax
    movw %ss:R_FLAGS(%di), %bx
    andw $STATUS_FLAGS, %bx
    orw %bx, %ax
    movw %ax, F_FLAGS_NOW(%si)
    .endif
    // The flags to leave with go where the routine's offset was, so that nothing after the POPF
    // can change them.
    movw %dx, %ds
    movw F_FLAGS_NOW(%si), %ax
    movw %ax, F_ROUTINE(%si)
    cli
    addw %cx, %cs:pc16_foreign_sp
    .endm

    .macro ROUTINE_EXIT interrupt
    movw %dx, %ss
    movl %esi, %esp
    popw %es
    popw %ds
    popal
    addw $2, %sp
    popw %gs
    popw %fs
    popfw
    .if \interrupt
    iret
    .else
    lret
    .endif
    .endm

    .globl pc16_far_entry
pc16_far_entry:
    ROUTINE_ENTRY 0
    ROUTINE_EXIT 0

    .globl pc16_interrupt_entry
pc16_interrupt_entry:
    ROUTINE_ENTRY 1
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
