/* SRND.COM: one segment for code, data and stack (CS = DS = ES = SS = the PSP's), loaded at 100h.
   The program's memory block has the size and layout the host build's machine gives it, so that the
   arena DOS hands out starts at the same paragraph and the program's data block sits at the same
   place (see README.md):
     0000  PSP                               0100  a jump over the routine slots, then the slots
     0200  code, constants, data, zeroed data, then the main stack down from 7300h
     7300  two 1 KiB stack slices for routines entered from a foreign stack
     7B00  the data block (pc::data_address(0))   8100  end of the block (810h paragraphs) */
ENTRY(_start)

PC16_INTERRUPT_STACK = 0x7300;
PC16_DATA_BLOCK = 0x7B00;
PC16_RUNTIME_DATA_BYTES = 0x400; /* pc::RUNTIME_DATA_BYTES: the C runtime's part of the data block */
PC16_BLOCK_END = 0x8100;
PC16_BLOCK_PARAGRAPHS = PC16_BLOCK_END >> 4;
PC16_MIN_MAIN_STACK = 0x1000;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.com_header))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        __bss_end = .;
    }
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(SIZEOF(.init_array) == 0, "SRND.COM: a global needs a constructor at run time; the runtime runs none")
ASSERT(__bss_end + PC16_MIN_MAIN_STACK <= PC16_INTERRUPT_STACK,
       "SRND.COM: code and data leave less than 4 KiB of main stack below 7300h")
