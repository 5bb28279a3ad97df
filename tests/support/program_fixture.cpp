#include "support/program_fixture.h"

#include "app/options.h"
#include "app/settings.h"

namespace test {

namespace {
constexpr std::string_view PAGE_PROMPT = "Type a key to continue...";
constexpr emu::TimeNs READING_NS = 10'000'000;
}  // namespace

ProgramTest::ProgramTest() {
    app_load_image();
    m.dos().console().on_console_run = [this](const uint8_t* bytes, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            // The console as a text-mode reader sees it: the runtime writes each "\n" as CR LF, and
            // the pair reads back as the program's "\n" (a CR on its own stays).
            const char c = char(bytes[i]);
            if (c == '\n' && !console.empty() && console.back() == '\r') {
                console.pop_back();
                console_at.pop_back();
            }
            console.push_back(c);
            console_at.push_back(m.now());
            if (answer_key_ != 0 && console.ends_with(PAGE_PROMPT))
                press_at(m.now() + READING_NS, emu::Keystroke{answer_key_});
        }
    };
}

void ProgramTest::set_command_line(const std::vector<std::string>& args) {
    args_.clear();
    args_.push_back("SRND");
    args_.insert(args_.end(), args.begin(), args.end());
    argv_.clear();
    for (std::string& a : args_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
}

emu::Machine::ProgramEnd ProgramTest::run_main(const std::vector<std::string>& args) {
    set_command_line(args);
    return run([this] { app_main(int(args_.size()), argv_.data()); });
}

emu::Machine::ProgramEnd ProgramTest::run_options(const std::vector<std::string>& args, bool& returned) {
    set_command_line(args);
    returned = false;
    return run([this, &returned] {
        app_parse_options(int(args_.size()), argv_.data());
        returned = true;
    });
}

}  // namespace test
