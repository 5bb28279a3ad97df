# TONE.COM: a 552 Hz tone for one second from the Tonalux card. The smallest whole program for the
# card: it asks the resident driver TXSOUND.SYS for the card's DMA channel, its base port and its
# register shadow, opens the card's PCM inputs on the mixer through the driver's mixer-level entry,
# and plays a square wave of 8-bit mono samples at 11048 Hz from a buffer the 8237 reads round and
# round (auto-initialise), with no interrupt. docs/own_program.md goes through it step by step.
#
#   as --32 tone.s -o tone.o && ld -m elf_i386 -Ttext=0x100 -e _start --oformat binary tone.o -o TONE.COM
#   build/srnd --exec=build/TONE.COM --wav=card.wav
.code16
.globl _start

.set DRV_CHECK, 0xBC00              # multiplex functions (INT 2Fh)
.set DRV_SHADOW, 0xBC02
.set DRV_TABLE, 0xBC03
.set DRV_DMA_IRQ, 0xBC04
.set SIGNATURE, 0x5854              # "TX": BX ^ CX ^ DX after the check
.set SHADOW_FILTER, 14              # the RegisterShadow's bytes of two write-only registers
.set SHADOW_CROSS, 18
.set PORT_FILTER, 0x0B8A            # the card's default ports (a card at 388h)
.set PORT_CROSS, 0x0F8A
.set PORT_RATE, 0x1388
.set PORT_TIMER_CTRL, 0x138B
.set PORT_SAMPLE_SIZE, 0x8389
.set RATE_DIVISOR, 108              # 1193180 Hz / 108 = 11048 Hz, near 11025
.set HALF_PERIOD, 10                # samples: 20 a period, 552 Hz at 11048 Hz
.set BUFFER_BYTES, 4000             # 200 periods, so that the loop round the buffer is seamless

_start:
    movw %cs, shadow + 2
    # --- 1. The driver: present, then its resources, its shadow and its entry table ---------------
    movw $DRV_CHECK, %ax
    movw $0x3F3F, %bx
    xorw %cx, %cx
    xorw %dx, %dx
    int $0x2F
    xorw %cx, %bx
    xorw %dx, %bx
    cmpw $SIGNATURE, %bx
    jne no_driver
    movw $DRV_DMA_IRQ, %ax
    int $0x2F
    andw $7, %bx
    movw %bx, channel
    movw $DRV_SHADOW, %ax
    int $0x2F
    cmpw $SIGNATURE, %ax
    jne 1f                           # a driver without a shadow: the local one below is used
    movw %bx, shadow
    movw %dx, shadow + 2
1:  movw $DRV_TABLE, %ax
    xorw %cx, %cx
    int $0x2F
    cmpw $7, %cx                     # entry 6 (the card's base) is one of the later entries
    jb no_driver
    movw %dx, %es
    movw %es:0(%bx), %ax             # entry 0: set a mixer input's level and path
    movw %ax, set_level
    movw %es:2(%bx), %ax
    movw %ax, set_level + 2
    movw %es:24(%bx), %ax            # entry 6: the card's base port in BX
    movw %ax, card_base
    movw %es:26(%bx), %ax
    movw %ax, card_base + 2
    lcall *card_base
    xorw $0x388, %bx                 # every card port is its default port XOR this
    movw %bx, xlat

    # --- 2. The mixer: the PCM inputs (6 left, 13 right) at level 100 on the PLAY ONLY path -------
    movw $100, %bx
    movw $0x40, %cx
    movw $6, %dx
    lcall *set_level
    movw $100, %bx
    movw $0x40, %cx
    movw $13, %dx
    lcall *set_level

    # --- 3. The buffer: a square wave, in the first 64 KiB page above the program ----------------
    movw %cs, %ax
    addw $0x1FFF, %ax                # a segment at a 64 KiB physical boundary: the 8237 counts
    andw $0xF000, %ax                # within one page
    movw %ax, %es
    shrw $12, %ax
    movb %al, page
    xorw %di, %di
    cld
2:  movb $0xC0, %al
    movw $HALF_PERIOD, %cx
    rep stosb
    movb $0x40, %al
    movw $HALF_PERIOD, %cx
    rep stosb
    cmpw $BUFFER_BYTES, %di
    jb 2b

    # --- 4. The 8237: the channel masked, auto-initialise reading, page, address, count ----------
    movw channel, %bx
    movb %bl, %ah
    andb $3, %ah                     # the channel within its controller
    cmpw $4, %bx
    jae 3f
    movw $0x0A, dma_mask              # first controller (channels 0-3): byte transfers
    movw $0x0B, dma_mode
    movw $0x0C, dma_flip_flop
    movw $BUFFER_BYTES - 1, %si      # count - 1, in bytes
    xorw %di, %di                    # address: the byte's
    movb $1, %cl                     # the count port follows the address port
    jmp 4f
3:  movw $0xD4, dma_mask              # second controller (channels 5-7): word transfers
    movw $0xD6, dma_mode
    movw $0xD8, dma_flip_flop
    movw $BUFFER_BYTES / 2 - 1, %si  # count - 1, in words
    movzbw page, %di
    andw $1, %di                     # address: the word's; A16 comes from the page's bit 0
    shlw $15, %di
    movb $2, %cl
4:  movb %ah, %al
    orb $4, %al
    movw dma_mask, %dx
    outb %al, %dx                    # mask the channel while it is set up
    movb %ah, %al
    orb $0x58, %al                   # single mode, auto-initialise, read (memory to the card)
    movw dma_mode, %dx
    outb %al, %dx
    movb dma_ports(%bx), %dl         # the page register
    xorb %dh, %dh
    movb page, %al
    outb %al, %dx
    movw dma_flip_flop, %dx
    outb %al, %dx                    # any value: the next byte is the low one
    movb dma_ports + 8(%bx), %dl     # the address register, low byte then high
    movw %di, %ax
    outb %al, %dx
    movb %ah, %al
    outb %al, %dx
    addb %cl, %dl                    # the count register
    movw %si, %ax
    outb %al, %dx
    movb %ah, %al
    outb %al, %dx
    movw channel, %ax
    andb $3, %al
    movw dma_mask, %dx
    outb %al, %dx                    # unmask: the card's requests are served from now on

    # --- 5. The card: 8-bit samples, the rate timer, then DMA, mono, playback, PCM on -----------
    movw $PORT_SAMPLE_SIZE, %dx
    call card_port
    inb %dx, %al
    andb $0xF3, %al                  # bits 2-3 clear: 8-bit samples
    outb %al, %dx
    movw $PORT_TIMER_CTRL, %dx
    call card_port
    movb $0x36, %al                  # counter 0, low then high byte, mode 3
    outb %al, %dx
    movw $PORT_RATE, %dx
    call card_port
    movw $RATE_DIVISOR, %ax
    outb %al, %dx
    jmp 5f                           # the recovery wait between the two bytes
5:  jmp 6f
6:  movb %ah, %al
    outb %al, %dx
    les shadow, %bx                  # the cross and filter controls are write-only: their last
    movb %es:SHADOW_CROSS(%bx), %al  # values are in the shadow, and what is written goes back there
    andb $0x0F, %al
    orb $0xB0, %al                   # DMA enable, mono, playback
    call write_cross
    orb $0x40, %al                   # then PCM enable
    call write_cross
    movb %es:SHADOW_FILTER(%bx), %al
    orb $0x40, %al                   # the rate timer's gate: the samples start
    call write_filter

    # --- 6. A second of sound (18 ticks of the BIOS clock), then everything off ----------------
    xorw %ax, %ax
    int $0x1A
    movw %dx, %si
7:  xorw %ax, %ax
    int $0x1A
    movw %dx, %ax
    subw %si, %ax
    cmpw $18, %ax
    jb 7b
    les shadow, %bx
    movb %es:SHADOW_FILTER(%bx), %al
    andb $0xBF, %al                  # the rate timer stopped
    call write_filter
    movb %es:SHADOW_CROSS(%bx), %al
    andb $0x3F, %al                  # PCM and DMA off
    call write_cross
    movw channel, %ax
    andb $3, %al
    orb $4, %al
    movw dma_mask, %dx
    outb %al, %dx                    # the channel masked again
    movw $played, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4C00, %ax
    int $0x21

no_driver:
    movw $no_driver_text, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4C01, %ax
    int $0x21

# DX: a default port of the card -> its port on this card.
card_port:
    xorw xlat, %dx
    ret

# AL to the cross control, and to its byte in the shadow at ES:BX.
write_cross:
    movw $PORT_CROSS, %dx
    call card_port
    outb %al, %dx
    movb %al, %es:SHADOW_CROSS(%bx)
    ret

write_filter:
    movw $PORT_FILTER, %dx
    call card_port
    outb %al, %dx
    movb %al, %es:SHADOW_FILTER(%bx)
    ret

# By channel: the page register, then the address register (channel 4 is the cascade, unusable).
dma_ports:
    .byte 0x87, 0x83, 0x81, 0x82, 0x00, 0x8B, 0x89, 0x8A
    .byte 0x00, 0x02, 0x04, 0x06, 0x00, 0xC4, 0xC8, 0xCC

played:
    .ascii "TONE: 552 Hz for a second on the Tonalux card\r\n$"
no_driver_text:
    .ascii "TONE: TXSOUND.SYS is not loaded, or hands out too few entries\r\n$"

.balign 2
channel: .word 0
xlat: .word 0
page: .word 0
dma_mask: .word 0
dma_mode: .word 0
dma_flip_flop: .word 0
set_level: .word 0, 0
card_base: .word 0, 0
shadow: .word local_shadow, 0       # the segment is filled in at the start
local_shadow: .fill 36, 1, 0
