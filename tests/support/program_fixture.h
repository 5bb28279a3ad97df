// The program freshly loaded on a fresh machine: the machine fixture with the program's static
// records reset, its entry run with a command line, and a person answering the page prompts.
#pragma once

#include <string>
#include <vector>

#include "pc/bios_keys.h"
#include "support/machine_fixture.h"

namespace test {

class ProgramTest : public MachineTest {
  protected:
    ProgramTest();
    // Runs the program's entry with "SRND" and `args` as its command line. The strings stay alive
    // with the fixture, as the program may keep pointers into them.
    emu::Machine::ProgramEnd run_main(const std::vector<std::string>& args);
    // Runs app_parse_options alone; `returned` tells whether it came back (the run then ends with 0).
    emu::Machine::ProgramEnd run_options(const std::vector<std::string>& args, bool& returned);
    // Argument `i` of the last command line (0 is the program's name).
    const char* arg(size_t i) const { return argv_.at(i); }

    // From now on each "Type a key to continue..." prompt is answered with `bios_key`, typed a little
    // after the prompt appears (keys typed earlier would be dropped by the prompt).
    void answer_prompts_with(uint16_t bios_key) { answer_key_ = bios_key; }

    std::vector<emu::TimeNs> console_at;  // machine time of each console byte

  private:
    void set_command_line(const std::vector<std::string>& args);
    std::vector<std::string> args_;
    std::vector<char*> argv_;
    uint16_t answer_key_ = 0;
};

// The BIOS keys the tests type: scan code high, character low (0 for an extended key); the named
// keys as the machine and the program know them, and two letters.
namespace key {
using namespace ::pc::bios_key;
constexpr uint16_t A = 0x1E61;
constexpr uint16_t B = 0x3062;
}  // namespace key

}  // namespace test
