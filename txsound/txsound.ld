/* TXSOUND.SYS: a DOS device driver, loaded at offset 0 of its segment (0C00h on this machine). Its
   fixed places, which the program reaches and the machine's own stand-in keeps too (emu/txsound.h):
     0000  the device header                 0020  entry n at 0020h + 16 n (ten)
     0200  the entry table (ten far pointers) 0240  the RegisterShadow (36 bytes)
   then the resident code and data, the stack among them, and last the code only its start needs,
   which DOS takes back (the break address the start reports is where it begins). */
ENTRY(txsound_header)

SECTIONS
{
    . = 0;
    .header : { KEEP(*(.txsound_header)) }
    ASSERT(. <= 0x200, "TXSOUND.SYS: the header, the entries and the multiplex handler reach the table")
    . = 0x200;
    .table : { KEEP(*(.txsound_table)) }
    . = 0x240;
    .shadow : { KEEP(*(.txsound_shadow)) }
    .text : { *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    /* Zeroed data too is in the file: DOS loads the file as it is. */
    .data : { *(.data .data.*) *(.bss .bss.* COMMON) }
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    . = ALIGN(16);
    TXSOUND_RESIDENT_END = .;
    .init : { *(.txsound_init .txsound_init.*) }
    TXSOUND_END = .;
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(SIZEOF(.init_array) == 0, "TXSOUND.SYS: a global needs a constructor at run time; none runs")
ASSERT(txsound_slots == 0x20, "TXSOUND.SYS: the entries start at 0020h")
ASSERT(txsound_table == 0x200, "TXSOUND.SYS: the entry table is at 0200h")
ASSERT(txsound_shadow == 0x240, "TXSOUND.SYS: the RegisterShadow is at 0240h")
/* The machine's first memory control block is at 0CFF:0000, 0FF0h bytes above the driver. */
ASSERT(TXSOUND_END <= 0xFF0, "TXSOUND.SYS: larger than the room below the program")
