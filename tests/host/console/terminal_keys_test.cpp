/*
 * Feeds raw terminal bytes to a host::TerminalKeyDecoder and compares the keys it hands back as
 * BIOS key words, the scan code in the high byte and the character in the low one. Bytes go in
 * through feed, keys come out through take, and timeout settles an ESC that nothing followed.
 */
#include "host/console/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A new decoder for each call, so no unfinished sequence leaks from one case into the next. Quit
// becomes 0xFFFF so that it can stand in the same list as the key words.
std::vector<uint16_t> decode(const std::string& bytes, bool then_timeout = false) {
    host::TerminalKeyDecoder d;
    for (char c : bytes) d.feed(static_cast<uint8_t>(c));
    if (then_timeout) d.timeout();
    std::vector<uint16_t> keys;
    for (const host::HostKey& k : d.take())
        keys.push_back(k.kind == host::HostKey::Kind::Quit ? 0xFFFF : k.key.bios_key);
    return keys;
}

TEST(TerminalKeys, EscapeSequences) {
    struct Case {
        const char* bytes;
        std::vector<uint16_t> keys;
    };
    const Case cases[] = {
        {"\x1b[A", {0x4800}},
        {"\x1b[B", {0x5000}},
        {"\x1b[C", {0x4D00}},
        {"\x1b[D", {0x4B00}},
        {"\x1bOA", {0x4800}},
        {"\x1b[1;5D", {0x4B00}},
        {"\x1b[H", {0x4700}},
        {"\x1b[4~", {0x4F00}},
        {"\x1b[5~", {0x4900}},
        {"\x1b[6~", {0x5100}},
        {"\x1b[2~", {0x5200}},
        {"\x1b[3~", {0x5300}},
        {"\x1bOP", {0x3B00}},
        {"\x1bOS", {0x3E00}},
        {"\x1b[15~", {0x3F00}},
        {"\x1b[21~", {0x4400}},
        {"\x1b[23~", {0x8500}},
        {"\x1b[24~", {0x8600}},
        {"\x1b[[A", {0x3B00}},
        {"\x1b[[E", {0x3F00}},
        {"\x1b[99~", {}},
        {"a\x1b[Ab", {0x1E61, 0x4800, 0x3062}},
        {"\x1b\x1b[A", {0x011B, 0x4800}},  // Esc, then Up
        {"\xc3\xa9", {0x0082}},            // é in UTF-8
        {"\x1d", {0xFFFF}},                // Ctrl-]: quit
        // A control key only as its own byte: overlong forms are no characters (once C0 9D quit).
        {"\xc0\x9d", {}},
        {"\xc0\x9b", {}},
        {"\xe0\x80\x9d", {}},
        {"\xf0\x80\x80\x9b", {}},
        {"\xed\xa0\x80x", {0x2D78}},  // a surrogate dropped, the key after it kept
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << c.bytes + 1;
}

TEST(TerminalKeys, LoneEscapeIsEscOnlyAfterTheWait) {
    host::TerminalKeyDecoder d;
    d.feed(0x1B);
    // An ESC may open a sequence, so it is held back: take gives nothing until timeout says that
    // no more bytes came.
    EXPECT_TRUE(d.pending());
    EXPECT_TRUE(d.take().empty());
    d.timeout();
    EXPECT_FALSE(d.pending());
    const auto keys = d.take();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key.bios_key, 0x011B);
    EXPECT_EQ(decode("\x1b[1", true), std::vector<uint16_t>{});  // an unfinished sequence is dropped
}

}  // namespace
