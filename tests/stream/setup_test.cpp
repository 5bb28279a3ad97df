// The sound setup on a machine with the card and its driver: what it obtains from DOS, the buffer
// it carves, the refill it registers, and each way it fails.
#include <gtest/gtest.h>

#include "app/settings.h"
#include "card/layer.h"
#include "emu/dos/dos.h"
#include "stream/stream.h"
#include "support/sound_rig.h"

namespace {

// The 128 KiB block is twice the buffer's size, so a whole 64 KiB page fits wherever the block
// starts. From 0x1A34 the next page is 0x2000. A block already at 0x2000 still moves on to 0x3000,
// and the buffer then ends exactly with the block at 0x4000.
TEST(StreamSetup, CarvesTheBufferFromTheNextPageOfItsBlockEvenOnABoundary) {
    struct Case {
        uint16_t block_segment;  // where DOS hands out the 131072 bytes
        uint16_t buffer_segment;
    };
    for (const Case c : {Case{0x1A34, 0x2000}, Case{0x2000, 0x3000}}) {
        SCOPED_TRACE(c.block_segment);
        test::SoundRig rig;
        uint16_t result = 0;
        pc::FarPtr refill;
        rig.run([&] {
            // Take the memory below the wanted segment, as resident programs would have.
            pc::Regs r;
            r.ax = 0x4800;
            // The filler's own memory starts at ARENA_SEG + 1, after its control block. Ending it
            // at block_segment - 1 leaves that paragraph for the next control block, so the next
            // allocation starts at block_segment itself.
            r.bx = uint16_t(c.block_segment - 1 - (emu::layout::ARENA_SEG + 1));
            pc::int86(0x21, r);
            ASSERT_FALSE(r.flags & pc::FLAG_CARRY);
            result = stream_setup();
            refill = pc::code_address(stream_refill_block);
            pcm_close();
        });
        EXPECT_EQ(result, 0xFFFF);
        EXPECT_EQ(dma_block, pc::far_ptr(c.block_segment, 0));
        EXPECT_EQ(dma_buffer, pc::far_ptr(c.buffer_segment, 0));
        EXPECT_EQ(layer.dma_phys_addr, uint32_t(c.buffer_segment >> 12) << 16);
        EXPECT_EQ(layer.block_count, 64);
        EXPECT_EQ(layer.block_callback, refill) << "registered after the open";
        EXPECT_EQ(layer.rate, 22050u) << "11025 frames a second, stereo";
    }
}

// The setup goes on after the refusal: layer.rate stays at 11025, where an accepted 11025 Hz
// stereo format gives 22050.
TEST(StreamSetup, ARateTheEngineRefusesKeepsTheOpensClock) {
    test::SoundRig rig;
    uint16_t result = 0;
    rig.run([&] {
        settings.sample_rate = 50000;
        result = stream_setup();
        pcm_close();
    });
    EXPECT_EQ(result, 0xFFFF) << "not a failure of the setup";
    EXPECT_EQ(layer.rate, 11025u);
    EXPECT_EQ(layer.mono_flag, 0) << "stereo was taken before the rate was refused";
}

TEST(StreamSetup, FailuresSayWhatTheyHaveAndLeaveTheLayerOpen) {
    {
        test::SoundRig rig(test::driver_absent());
        // The result starts nonzero, so a 0 at the end must come from stream_setup.
        uint16_t result = 1;
        bool hooked = false;
        rig.run([&] {
            result = stream_setup();
            // Read before pcm_close, so that it shows the state the failed setup left behind and
            // not that after the close.
            hooked = !layer.saved_vector.is_null();
            pcm_close();
        });
        EXPECT_EQ(result, 0);
        EXPECT_NE(rig.console.find("Cannot find TXSOUND.SYS"), std::string::npos);
        EXPECT_TRUE(dma_block.is_null()) << "no memory asked for";
        EXPECT_TRUE(layer.block_callback.is_null()) << "no callback registered";
        EXPECT_TRUE(hooked) << "the layer is open: its handler is installed";
    }
    {
        test::SoundRig rig;
        uint16_t result = 1;
        rig.run([&] {
            pc::Regs r;
            r.ax = 0x4800;
            // The 8192 paragraphs left over include the control block of the free memory, so 8191
            // can be handed out: 131056 bytes, 16 too few even without the spare paragraph. The
            // callback is set all the same, because it is registered before the memory is asked
            // for.
            r.bx = uint16_t(rig.m.dos().memory_arena().largest_free_paragraphs() -
                            8192);  // leave less than 131072 bytes
            pc::int86(0x21, r);
            result = stream_setup();
            pcm_close();
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(rig.console.find("TXSOUND"), std::string::npos) << "no message of its own";
        EXPECT_TRUE(dma_block.is_null());
        EXPECT_FALSE(layer.block_callback.is_null());
    }
}

TEST(StreamMemory, BlocksComeFromDosWithAParagraphToSpareAndGoBackWhole) {
    struct Case {
        uint32_t bytes;
        uint16_t paragraphs;  // what 48h is asked for
    };
    // The request is bytes / 16 rounded down, plus one: 131072 / 16 + 1 = 8193. A size of 15 or 0
    // bytes still takes one paragraph.
    for (const Case c : {Case{131072, 8193}, Case{16384, 1025}, Case{15, 1}, Case{0, 1}}) {
        SCOPED_TRACE(c.bytes);
        test::SoundRig rig;
        uint16_t free_before = 0, free_while_held = 0;
        pc::FarPtr first, again;
        rig.run([&] {
            free_before = rig.m.dos().memory_arena().largest_free_paragraphs();
            first = stream_alloc(c.bytes);
            free_while_held = rig.m.dos().memory_arena().largest_free_paragraphs();
            stream_free(first);
            again = stream_alloc(c.bytes);
        });
        EXPECT_EQ(first, pc::far_ptr(emu::layout::ARENA_SEG + 1, 0));
        EXPECT_EQ(free_before - free_while_held, c.paragraphs + 1) << "the block and its control block";
        EXPECT_EQ(again, first) << "the freed block is handed out again";
    }
    test::SoundRig rig;
    // Starts as a non-null pointer, so the null checked below must come from the refused call. A
    // request for n * 16 bytes asks for n + 1 paragraphs.
    pc::FarPtr refused{1, 1};
    rig.run(
        [&] { refused = stream_alloc(uint32_t(rig.m.dos().memory_arena().largest_free_paragraphs()) * 16); });
    EXPECT_TRUE(refused.is_null()) << "one paragraph more than DOS has";
}

}  // namespace
