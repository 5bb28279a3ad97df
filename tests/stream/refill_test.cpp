// The conversion of 8-bit mono samples into stereo frames, the block refill's cycle, and the loading
// of sample files of every awkward size.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "stream/stream.h"
#include "support/machine_fixture.h"
#include "support/temp_files.h"

namespace {

class StreamTest : public test::MachineTest {
  protected:
    StreamTest() {
        app_load_image();
        stream_load_image();
    }
    // A frame is four bytes, the 16-bit sample of channel 0 and then that of channel 1. Frame 2 of
    // channel 1 therefore lies 2 * 4 + 2 = 10 bytes past the start.
    int16_t sample(pc::FarPtr frames, uint32_t index, int channel) {
        return int16_t(m.memory.read16(pc::linear(frames) + index * 4 + uint32_t(channel) * 2));
    }
    // A 64 KiB buffer at a page start, as the setup carves it, well above the blocks DOS hands out.
    void give_dma_buffer() { dma_buffer = pc::far_ptr(0x8000, 0); }
};

// A byte b becomes (b - 128) * 255 in both channels: 0x80 is the zero line, 0xFF gives 127 * 255 =
// 32385 and 0x00 gives -128 * 255 = -32640. Both extremes fit a signed 16-bit sample.
TEST_F(StreamTest, ConvertsToTwoEqualSignedSamplesScaledBy255) {
    const pc::FarPtr src = pc::far_ptr(0x2000, 0);
    const pc::FarPtr dst = pc::far_ptr(0x2100, 0);
    const uint8_t bytes[] = {0x80, 0x81, 0xFF, 0x7F, 0x00};
    const int16_t expected[] = {0, 255, 32385, -255, -32640};
    for (int i = 0; i < 5; ++i) m.memory.write8(pc::linear(src) + uint32_t(i), bytes[i]);
    m.memory.write8(pc::linear(dst) + 20, 0xAA);  // just past five frames
    stream_convert(dst, src, 5);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(sample(dst, i, 0), expected[i]) << "byte " << int(bytes[i]);
        EXPECT_EQ(sample(dst, i, 1), expected[i]);
    }
    EXPECT_EQ(m.memory.read8(pc::linear(dst) + 20), 0xAA) << "count frames, no more";
}

// The 16384 store bytes become 16384 frames of four bytes, which fill the 64 KiB buffer. Spread
// over 64 calls that is 256 frames, or 1024 bytes, a block. After the last one the index and both
// pointers must be back at the start, or the next call would run past the buffer and the store.
TEST_F(StreamTest, SixtyFourRefillsCoverTheBufferAndWrapToBlockZero) {
    give_dma_buffer();
    sample_store = pc::far_ptr(0x2000, 0);
    for (uint32_t i = 0; i < 16384; ++i) m.memory.write8(pc::linear(sample_store) + i, uint8_t(i * 7));
    pc::Regs regs;
    for (int i = 0; i < 64; ++i) stream_refill_block(regs);
    EXPECT_EQ(refill_block_index, 0);
    EXPECT_EQ(refill_dst, dma_buffer);
    EXPECT_EQ(refill_src, sample_store);
    // Frames 255 and 256 lie on either side of the first block border, and 16383 is the last
    // frame. For frame 255 the byte is 1785 mod 256 = 249, so the sample is 121 * 255 = 30855.
    for (uint32_t i : {0u, 255u, 256u, 9000u, 16383u})
        EXPECT_EQ(sample(dma_buffer, i, 0), int16_t((int(uint8_t(i * 7)) - 128) * 255)) << "frame " << i;
    // The next call writes block 0 again from the store's first byte.
    m.memory.write8(pc::linear(sample_store), 0xFF);
    stream_refill_block(regs);
    EXPECT_EQ(sample(dma_buffer, 0, 1), 32385);
    EXPECT_EQ(refill_block_index, 1);
}

class LoadTest : public StreamTest {
  protected:
    // The first 32 bytes, the header, count up from 0xA0 and the rest follow i * 13, so a store
    // byte shows which part of the file it came from. file_byte() repeats this formula and must
    // change with it.
    std::string write_file(const std::string& name, size_t bytes) {
        const auto path = test::temp_path(name);
        std::ofstream f(path, std::ios::binary);
        for (size_t i = 0; i < bytes; ++i) f.put(char(i < 32 ? 0xA0 + i : (i * 13) & 0xFF));
        paths.push_back(path);
        return path;
    }
    ~LoadTest() override {
        for (const auto& p : paths) std::filesystem::remove(p);
    }
    uint8_t store(uint32_t i) { return m.memory.read8(pc::linear(sample_store) + i); }
    static uint8_t file_byte(size_t i) { return uint8_t(i < 32 ? 0xA0 + i : (i * 13) & 0xFF); }
    std::vector<std::string> paths;
};

// Silence in unsigned 8-bit samples is 0x80, which the conversion turns into 0. The result of 64
// is the number of blocks primed, a full turn of the buffer.
TEST_F(LoadTest, NoFileGivesSilenceAndAPrimedBufferOfZeros) {
    give_dma_buffer();
    EXPECT_EQ(stream_load_samples(), 64);
    for (uint32_t i : {0u, 100u, 16383u}) EXPECT_EQ(store(i), 0x80);
    for (uint32_t i : {0u, 8000u, 16383u}) EXPECT_EQ(sample(dma_buffer, i, 0), 0);
    EXPECT_EQ(console, "");
}

TEST_F(LoadTest, FileSizesAroundTheHeaderAndTheStore) {
    struct Case {
        size_t bytes;
        uint32_t first_from_file;  // store bytes 0..n-1 come from file bytes 32..
    };
    // The sizes stop inside the header, at its end and one byte after it, then fill part of the
    // store, exactly all of it, and more than it holds. Of the 40000 bytes, those from 32 + 16384
    // = 16416 on never reach the store.
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{31, 0}, Case{32, 0}, Case{33, 1}, Case{132, 100},
                         Case{32 + 16384, 16384}, Case{40000, 16384}}) {
        SCOPED_TRACE(c.bytes);
        // All sizes share one machine, so each starts from freshly loaded images, and the buffer
        // is given only after the loads.
        app_load_image();
        stream_load_image();
        give_dma_buffer();
        const std::string path = write_file("size" + std::to_string(c.bytes), c.bytes);
        settings.file_name = path.c_str();
        EXPECT_EQ(stream_load_samples(), 64);
        // The header read leaves the header in the first bytes when nothing follows it.
        for (uint32_t i = 0; i < 32 && i < 16382; ++i) {
            // Sample data overwrites the header from the front, and what it doesn't reach stays.
            // With 33 bytes, store byte 0 is file byte 32 while bytes 1 to 31 still hold the
            // header's. With 1 byte, only store byte 0 differs from silence.
            const uint8_t want =
                i < c.first_from_file ? file_byte(32 + i) : (i < c.bytes ? file_byte(i) : 0x80);
            ASSERT_EQ(store(i), want) << "store byte " << i;
        }
        for (uint32_t i : {32u, 99u, 100u, 5000u, 16381u}) {
            const uint8_t want = i < c.first_from_file ? file_byte(32 + i) : 0x80;
            ASSERT_EQ(store(i), want) << "store byte " << i;
        }
        EXPECT_EQ(store(16382), store(0)) << "the loop point repeats the first two samples";
        EXPECT_EQ(store(16383), store(1));
        EXPECT_EQ(sample(dma_buffer, 5000, 1), int16_t((store(5000) - 128) * 255)) << "primed";
    }
    EXPECT_EQ(console, "");
}

TEST_F(LoadTest, AFileThatCannotBeOpenedSaysSoAndLeavesSilenceUnprimed) {
    std::string dir = test::temp_dir();
    dir.pop_back();  // the folder itself, no trailing slash
    // A FIFO with no writer would block open() for ever; a device is no file on this machine's disk.
    const std::string fifo = test::temp_path("srnd.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const char* name : {"", "/nonexistent/srnd.raw", dir.c_str(), fifo.c_str(), "/dev/zero"}) {
        SCOPED_TRACE(name);
        app_load_image();
        stream_load_image();
        give_dma_buffer();
        // The pattern makes the zeros checked below prove that the failed load cleared the buffer,
        // rather than found it clear.
        for (uint32_t i = 0; i < 65536; ++i) m.memory.write8(pc::linear(dma_buffer) + i, 0x5A);
        console.clear();
        settings.file_name = name;
        EXPECT_EQ(stream_load_samples(), 0);
        EXPECT_EQ(console, "Unable to open the input file!!!\r\n");  // the runtime's CR LF
        EXPECT_TRUE(refill_dst.is_null()) << "the refill state is untouched";
        EXPECT_EQ(sample(dma_buffer, 0, 0), 0);
        EXPECT_EQ(sample(dma_buffer, 16383, 1), 0) << "silence, not what the memory held";
    }
}

TEST_F(LoadTest, NoMemoryForTheStoreStopsBeforeAnything) {
    pc::Regs r;
    r.ax = 0x4800;
    // Function 48h takes its size in paragraphs, so asking for the largest free block leaves none
    // of that size for the store.
    r.bx = m.dos().memory_arena().largest_free_paragraphs();
    pc::int86(0x21, r);  // take everything
    ASSERT_FALSE(r.flags & pc::FLAG_CARRY);
    EXPECT_EQ(stream_load_samples(), 0);
    EXPECT_TRUE(sample_store.is_null());
    EXPECT_EQ(console, "");
}

}  // namespace
