# REFPACE.COM: the block refill's kind of work paced by the tick count, for comparing the CPU that
# DOSBox and srnd --exec take for one program (bench/exec_against_dosbox.sh). DOSBox cannot run
# SRND.COM's playback (it has no Tonalux card); this program needs nothing but the BIOS and DOS.
#
# Each timer tick (INT 1Ah polled until the count changes) it converts SAMPLES_PER_TICK samples of
# 8-bit mono into frames of two 16-bit samples through FS, with the very instructions g++ -m16 makes
# of SRND.COM's stream_convert (so the same instruction mix, prefixes and all), then, after TICKS
# ticks, ends with code 0. SAMPLES_PER_TICK makes it run about as many instructions a second as
# SRND.COM's playback does (-K, the status lines included: 0.49 million, docs/performance.md).
.code16
.globl _start

.set TICKS, 364                     # 20 s at 18.2 ticks a second
.set SAMPLES_PER_TICK, 1350
.set STORE, 0x1000                  # the 8-bit samples, in the program's own segment
.set STORE_END, 0x5000
.set FRAMES, 0x5000                 # the converted frames, 4 bytes each

_start:
    movw %cs, %bx                   # the store's segment and the frames' (as far pointers)
    movw %cs, %cx
    movl $STORE, %esi
    movw $TICKS, ticks_left
wait_tick:
    pushw %cx
    xorb %ah, %ah
    int $0x1A
    popw %cx
    cmpw %dx, last_tick
    je wait_tick
    movw %dx, last_tick

    # One block: stream_convert(frames, store + si, SAMPLES_PER_TICK) as compiled.
    movl $FRAMES, %edx
    movw %si, %ax
    addw $SAMPLES_PER_TICK, %ax
    movw %ax, block_end
1:  movzwl %si, %eax
    movw %bx, %fs
    movzbw %fs:(%eax), %ax
    addl $-128, %eax
    imulw $255, %ax, %ax
    cmpw $0xFFFF, %dx
    je wrapped
    movzwl %dx, %edi
    movw %cx, %fs
    movw %ax, %fs:(%edi)
    leal 2(%edx), %edi
    cmpw $0xFFFD, %dx
    je wrapped
    movzwl %di, %edi
    movw %cx, %fs
    movw %ax, %fs:(%edi)
    addl $4, %edx
    incl %esi
    cmpw %si, block_end
    jne 1b
    # The store's next block, from its start again when a whole one no longer fits.
    cmpw $STORE_END - SAMPLES_PER_TICK, %si
    jbe 2f
    movl $STORE, %esi
2:  decw ticks_left
    jnz wait_tick
    movw $0x4C00, %ax
    int $0x21

# The frames never reach a segment's end here; were they to, the program would be wrong.
wrapped:
    movw $0x4C01, %ax
    int $0x21

last_tick:
    .word 0xFFFF
ticks_left:
    .word 0
block_end:
    .word 0
