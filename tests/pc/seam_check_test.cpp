// The seam's own check (tests/support/seam_check.cpp) on both of the seam's machines: the host
// build's, and SEAMCHK.COM (pc16/) on the machine's processor core. Both must print the lines of
// seam_check.expected (DOSBox runs SEAMCHK.COM against the same file, tests/dosbox/).
#include "support/seam_check.h"

#include <fstream>
#include <iterator>

#include "emu/cpu/exec.h"
#include "support/machine_fixture.h"
#include "support/temp_files.h"

namespace {

const std::string EXPECTED = std::string(SRND_SOURCE_DIR) + "/tests/support/seam_check.expected";
// Where SEAMCHK.COM's lines of its own begin: what only the 16-bit entry code has to do.
const std::string ENTRY_CODE_LINES = "--- the 16-bit entry code\n";

// The expected lines as DOS writes them (CR LF), up to `until` when it is there.
std::string expected_console(const std::string& until = "") {
    std::string text = test::read_whole_file(EXPECTED);
    if (!until.empty() && text.find(until) != std::string::npos) text.resize(text.find(until));
    std::string dos;
    for (char c : text) {
        if (c == '\n') dos += '\r';
        dos += c;
    }
    return dos;
}

// A path the DOS of either build opens and the check can name in one word.
std::string file_to_open(const std::string& path) {
    EXPECT_LT(path.size(), 127u) << "a DOS command tail holds it";
    EXPECT_EQ(path.find_first_of(" \t"), std::string::npos) << path;
    return path;
}

class SeamCheck : public test::MachineTest {};

TEST_F(SeamCheck, OnTheHostBuildsSeam) {
    const std::string file = file_to_open(EXPECTED);
    const emu::Machine::ProgramEnd end = run([&] {
        seam_check(file.c_str());
        pc::exit(SEAM_CHECK_STATUS);
    });
    EXPECT_EQ(end.status, SEAM_CHECK_STATUS);
    EXPECT_EQ(console, expected_console(ENTRY_CODE_LINES));
}

#ifdef SRND_SEAMCHK_COM
TEST_F(SeamCheck, SeamchkOnTheMachinesProcessor) {
    std::ifstream in(SRND_SEAMCHK_COM, std::ios::binary);
    ASSERT_TRUE(in) << SRND_SEAMCHK_COM;
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    emu::ProgramImage image;
    std::string error;
    ASSERT_TRUE(emu::parse_program(file, image, error)) << error;
    std::string tail;
    ASSERT_TRUE(emu::command_tail({file_to_open(SRND_SEAMCHK_COM)}, tail, error)) << error;
    const emu::Machine::ProgramEnd end = emu::exec_program(m, image, tail);
    EXPECT_EQ(end.status, SEAM_CHECK_STATUS);
    EXPECT_EQ(console, expected_console());
}
#endif

}  // namespace
