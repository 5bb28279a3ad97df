// The C runtime's printf (pc/format.cpp, shared by both builds): each conversion it knows writes what
// the C library writes for it, line ends go out as CR LF, and long text reaches DOS in buffers of
// the runtime's size.
#include <cstdio>

#include "pc/runtime_data.h"
#include "support/machine_fixture.h"

namespace {

using test::MachineTest;

class PrintfTest : public MachineTest {};

#define EXPECT_PRINTS_AS_SNPRINTF(...)                                    \
    do {                                                                  \
        char want[256];                                                   \
        const int want_n = std::snprintf(want, sizeof want, __VA_ARGS__); \
        console.clear();                                                  \
        EXPECT_EQ(pc::printf(__VA_ARGS__), want_n) << #__VA_ARGS__;       \
        EXPECT_EQ(console, std::string(want)) << #__VA_ARGS__;            \
    } while (0)

TEST_F(PrintfTest, EachConversionWritesWhatTheCLibraryWrites) {
    EXPECT_PRINTS_AS_SNPRINTF("plain text, no conversion");
    EXPECT_PRINTS_AS_SNPRINTF("[%d] [%d] [%d] [%i]", 0, -1, 32767, -32768);
    EXPECT_PRINTS_AS_SNPRINTF("[%ld] [%ld] [%lu]", 44100L, -2147483647L, 4000000000UL);
    EXPECT_PRINTS_AS_SNPRINTF("[%u] [%x] [%X] [%lx] [%hd] [%hu]", 65535u, 0xBEEFu, 0xBEEFu, 0x12345678UL,
                              70000, 70000);
    EXPECT_PRINTS_AS_SNPRINTF("[%+d] [% d] [%+d] [% d] [%x] [%+ld]", 0, 0, -7, -7, 0u, -2147483647L);
    EXPECT_PRINTS_AS_SNPRINTF("[%5d] [%-5d] [%05d] [%+d] [% d] [%-+6d] [%05d]", 42, 42, 42, 42, 42, 42, -42);
    EXPECT_PRINTS_AS_SNPRINTF("[%.3d] [%6.3d] [%.0d] [%*d] [%-*d] [%.*d]", 7, 7, 0, 4, 9, 4, 9, 3, 5);
    EXPECT_PRINTS_AS_SNPRINTF("[%s] [%3s] [%-8s] [%.2s] [%8.3s] [%*s]", "FM", "FM", "Tonalux", "Tonalux",
                              "Tonalux", 6, "PCM");
    EXPECT_PRINTS_AS_SNPRINTF("[%c] [%3c] [%-3c] [%%] [100%%]", 'x', 'y', 'z');
}

TEST_F(PrintfTest, LineEndsGoOutAsCrLfAndLongTextInRuntimeSizedBuffers) {
    std::vector<uint16_t> writes;
    const pc::FarPtr dos = m.vector(0x21);
    m.set_vector(0x21, m.add_routine(emu::Owner::Program, emu::layout::PROGRAM_CODE_SEG, "test DOS spy",
                                     [&writes, dos](pc::Regs& r) {
                                         if (r.ax == 0x4000) writes.push_back(r.cx);
                                         pc::call_int(dos, r);
                                     }));
    const std::string line(100, 'a');
    std::string text;
    for (int i = 0; i < 6; ++i) text += line + "\n";
    EXPECT_EQ(pc::printf("%s", text.c_str()), int(text.size())) << "the count is of the characters formatted";
    std::string want;
    for (int i = 0; i < 6; ++i) want += line + "\r\n";
    EXPECT_EQ(console, want);
    EXPECT_EQ(writes, (std::vector<uint16_t>{pc::runtime_data::STDOUT_BUFFER_BYTES,
                                             uint16_t(want.size() - pc::runtime_data::STDOUT_BUFFER_BYTES)}));
    // Short pieces that end at, or a byte either side of, the buffer's end, a line end among them
    // (its CR and LF then fall on either side) and a number split by it: every buffer but the last
    // is full.
    constexpr size_t FULL = pc::runtime_data::STDOUT_BUFFER_BYTES;
    for (size_t before : {FULL - 4, FULL - 3, FULL - 2, FULL - 1, FULL}) {
        SCOPED_TRACE(before);
        writes.clear();
        console.clear();
        const std::string lead(before, 'b');
        EXPECT_EQ(pc::printf("%s%c\n%d\n", lead.c_str(), 'x', 42), int(before + 5));
        const std::string expect = lead + "x\r\n42\r\n";
        EXPECT_EQ(console, expect);
        EXPECT_EQ(writes, (std::vector<uint16_t>{uint16_t(FULL), uint16_t(expect.size() - FULL)}));
    }
    m.set_vector(0x21, dos);
}

}  // namespace
