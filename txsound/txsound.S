// TXSOUND.SYS's machine code that C++ cannot express: the device header, the entries' code at their
// fixed places, the front of the multiplex handler (every AH but BCh goes on to the vector's
// previous owner), the strategy and interrupt routines, and the entry code of the C++ routines
// (pc16/routine_entry.inc) on the driver's own stack. Real mode, 16-bit, in the driver's one
// segment; the C++ parts are 386 code as in SRND.COM.

    .code16

#define SLICE_BYTES 0x100

// --- 0000h: the device header ----------------------------------------------------------------
    .section .txsound_header, "awx"
    .globl txsound_header
txsound_header:
    .word 0xFFFF, 0xFFFF        // the next driver in the chain: none (DOS links it)
    .word 0x8000                // attributes: a character device
    .word txsound_strategy
    .word txsound_interrupt
    .ascii "TXSOUND$"

// --- 0020h: the entries, 16 bytes apart, as the entry table points at them -------------------
// Each pushes its C++ routine's offset and goes to the far-call entry code.
    .balign 16, 0
    .globl txsound_slots
txsound_slots:
    .irp routine, txsound_set_level, txsound_set_path, txsound_get_level, txsound_get_path, txsound_set_all, txsound_mute, txsound_card_base, txsound_input_count, txsound_reserved, txsound_reserved
    pushw $\routine
    jmp txsound_far_entry
    .balign 16, 0xCC
    .endr

// --- the multiplex handler (INT 2Fh) ----------------------------------------------------------
    .globl txsound_multiplex_handler
txsound_multiplex_handler:
    cmpb $0xBC, %ah
    je 1f
    ljmp *%cs:txsound_previous_multiplex    // its flags and return address still on the stack
// Function BCxxh: the far-call entry code, with a return address that leads to an IRET.
1:  pushw %cs
    pushw $txsound_multiplex_return
    pushw $txsound_multiplex
    jmp txsound_far_entry
txsound_multiplex_return:
    iret

    .text

// --- the device driver's two routines, called far by DOS ------------------------------------
// The strategy routine keeps the request's address (ES:BX); the interrupt routine carries it out.
txsound_strategy:
    movw %bx, %cs:txsound_request
    movw %es, %cs:txsound_request + 2
    lret

txsound_interrupt:
    pushw $txsound_request_routine
    jmp txsound_far_entry

// --- the entry code ---------------------------------------------------------------------------
#include "pc16/routine_entry.inc"

// Far-called, the caller's registers in and out.
txsound_far_entry:
    ROUTINE_ENTRY 0, txsound_foreign_sp, txsound_stack, SLICE_BYTES
    ROUTINE_EXIT 0

// The driver's stack: two slices, in its resident memory (zeros in the file).
    .data
txsound_foreign_sp:
    .word txsound_stack + 2 * SLICE_BYTES
    .balign 4
txsound_stack:
    .fill 2 * SLICE_BYTES, 1, 0

    .section .note.GNU-stack, "", @progbits
