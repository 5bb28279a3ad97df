// What reaches standard error from an input shows its control characters escaped and nothing else
// changed.
#include "host/message_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MessageText, ControlCharactersAreEscapedAndPrintableTextKept) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"samples/voice.raw", "samples/voice.raw"},
        {"1 key \x1b[2J", "1 key \\x1B[2J"},
        {"tab\there\r\nend", "tab\\there\\r\\nend"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7F"},
        {"caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x8e\xa7",
         "caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x8e\xa7"},  // é, ─, a headphone
        {"\xc2\x9b"
         "2J",
         "\\u009B2J"},  // the 8-bit CSI as UTF-8
        {"\x9b"
         "2J",
         "\\x9B2J"},  // and as a lone byte
        {"abc\xe2\x80\xae"
         "txt.exe",
         "abc\\u202Etxt.exe"},                // right-to-left override
        {"\xc0\xaf", "\\xC0\\xAF"},           // an overlong '/'
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate
        {"cut \xe2\x94", "cut \\xE2\\x94"},   // a character cut short
        {"back\\slash", "back\\slash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(host::printable(c.in), c.out);
    }
}

}  // namespace
