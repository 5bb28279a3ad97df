// SRND.COM's image map (from its linker map, build/SRND.map) against the machine's layout, so that
// the two builds keep giving the program the same addresses: routines at PSP+10h, the data block at
// PROGRAM_DATA_SEG, the block ending where the arena DOS hands out begins.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "emu/machine.h"

namespace {

// The map's "0x... NAME" lines for the symbols of the image map.
std::map<std::string, uint32_t> map_symbols(const std::string& path) {
    std::map<std::string, uint32_t> found;
    std::ifstream in(path);
    const std::regex line(R"(^\s+0x([0-9a-fA-F]+)\s+(PC16_[A-Z_]+|pc16_slots|__bss_end)\b)");
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_search(text, m, line)) found[m[2]] = uint32_t(std::stoul(m[1], nullptr, 16));
    }
    return found;
}

TEST(ComImageMap, MatchesTheMachinesLayoutAtPsp0D00) {
    const std::map<std::string, uint32_t> sym = map_symbols(SRND_COM_MAP);
    if (sym.empty()) GTEST_SKIP() << "no " << SRND_COM_MAP << " (SRND.COM is not built with this compiler)";
    namespace layout = emu::layout;
    const uint32_t psp = layout::PSP_SEG;
    EXPECT_EQ(sym.at("pc16_slots"), (layout::PROGRAM_CODE_SEG - psp) * 16 + 0x10) << "the first routine slot";
    EXPECT_EQ(sym.at("PC16_DATA_BLOCK"), (layout::PROGRAM_DATA_SEG - psp) * 16);
    EXPECT_EQ(sym.at("PC16_DATA_BLOCK") % 16, 0u);
    EXPECT_EQ(sym.at("PC16_BLOCK_END"), (layout::ARENA_SEG - psp) * 16) << "the block DOS 4Ah keeps";
    EXPECT_GE(sym.at("PC16_BLOCK_END") - sym.at("PC16_DATA_BLOCK"), pc::RUNTIME_DATA_BYTES + 36u)
        << "the runtime's scratch space and the local register shadow";
    EXPECT_LE(sym.at("__bss_end"), sym.at("PC16_INTERRUPT_STACK"));
}

}  // namespace
