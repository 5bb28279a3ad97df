#include "host/console/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string convert(const std::string& bytes, host::ConsoleMode mode, bool to_terminal) {
    std::string out;
    for (char c : bytes) host::append_console_byte(out, static_cast<uint8_t>(c), mode, to_terminal);
    return out;
}

TEST(ConsoleText, NoRawControlByteReachesATerminal) {
    const std::string program = "A\r\n\b\x07\x1b[2J\x11\x7f\xc4\x9b";
    // Text: line control passes, BEL is dropped, ESC and the others show as their glyphs.
    const std::string text =
        "A\r\n\b\xE2\x86\x90[2J\xE2\x97\x84\xE2\x8C\x82\xE2\x94\x80\xC2\xA2";  // ← ◄ ⌂ ─ ¢
    EXPECT_EQ(convert(program, host::ConsoleMode::Text, false), text);
    EXPECT_EQ(convert(program, host::ConsoleMode::Text, true), text);
    // cp437 off a terminal: the exact bytes.
    EXPECT_EQ(convert(program, host::ConsoleMode::Cp437, false), program);
    // cp437 on a terminal: exact, but controls (and 80h-9Fh) as glyphs.
    EXPECT_EQ(convert(program, host::ConsoleMode::Cp437, true),
              "A\r\n\b\xE2\x86\x90[2J\xE2\x97\x84\xE2\x8C\x82\xC4\xC2\xA2");
    const std::string all_controls = [] {
        std::string s;
        for (int c = 0; c < 0x20; ++c) s += char(c);
        return s + "\x7f";
    }();
    for (host::ConsoleMode mode : {host::ConsoleMode::Text, host::ConsoleMode::Cp437})
        for (char c : convert(all_controls, mode, true)) {
            const auto b = static_cast<uint8_t>(c);
            EXPECT_TRUE(b >= 0x20 || b == '\n' || b == '\r' || b == '\b') << int(b);
        }
}

// A run is handed on as it is up to its first byte that is not its own host form: every byte value
// at every place of runs long and short (the first bytes are looked at eight at a time).
TEST(ConsoleText, ARunPassesAsItIsUpToItsFirstByteWithAnotherHostForm) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<uint8_t>(b);
        const bool own =
            convert(std::string(1, char(byte)), host::ConsoleMode::Text, false) == std::string(1, char(byte));
        for (size_t count : {size_t(1), size_t(7), size_t(8), size_t(9), size_t(21)})
            for (size_t at = 0; at < count; ++at) {
                std::string run(count, 'a');
                run[at] = char(byte);
                const size_t prefix =
                    host::own_host_form_prefix(reinterpret_cast<const uint8_t*>(run.data()), count);
                EXPECT_EQ(prefix, own ? count : at) << "byte " << b << " at " << at << " of " << count;
            }
    }
}

}  // namespace
