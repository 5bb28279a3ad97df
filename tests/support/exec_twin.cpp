// The second run of a whole-run test: SRND.COM on the machine's processor core (--exec), compared
// with the host build's run of the same command line.
//
// What must be the same: the exit status, standard output byte for byte, standard error (the
// machine times in its messages aside), the trace's events (times aside), the card's WAV frames
// and the receiver's feeds.
//
// Why the times differ: the host build charges each seam call a fixed cost, the processor core
// charges each instruction (emu/cpu/README.md), so the same events come at other microseconds.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <sstream>

#include "support/srnd_process.h"

namespace test {

namespace {

const char* const OUTPUT_FILE_OPTIONS[] = {"--trace=", "--wav=", "--speakers-wav=", "--screen-log="};

std::string without_machine_times(const std::string& err) {
    static const std::regex at_time(R"( \(at [0-9.]+ s of machine time\))");
    return std::regex_replace(err, at_time, "");
}

std::vector<std::string> trace_events(const std::string& text) {
    std::vector<std::string> events;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) events.push_back(line.substr(line.find(' ') + 1));
    return events;
}

void expect_same_trace(const std::string& host_path, const std::string& exec_path) {
    const std::vector<std::string> host = trace_events(read_whole_file(host_path));
    const std::vector<std::string> exec = trace_events(read_whole_file(exec_path));
    const size_t n = std::min(host.size(), exec.size());
    size_t i = 0;
    while (i < n && host[i] == exec[i]) ++i;
    if (i == n && host.size() == exec.size()) return;
    std::ostringstream where;
    where << "the traces part at event " << i + 1 << " of " << host.size() << " (host) and " << exec.size()
          << " (--exec):\n";
    for (size_t k = i >= 3 ? i - 3 : 0; k < i + 4 && k < std::max(host.size(), exec.size()); ++k)
        where << (k < host.size() ? host[k] : "-") << "    |    " << (k < exec.size() ? exec[k] : "-") << "\n";
    ADD_FAILURE() << where.str();
}

// A WAV's bytes from its "data" chunk on: the frames, whatever the header says besides.
std::string wav_frames(const std::string& wav) {
    const size_t data = wav.find("data", 12);
    return data == std::string::npos ? wav : wav.substr(data);
}

}  // namespace

void expect_exec_twin_agrees(const std::vector<std::string>& args, const SrndRun& host) {
    const std::string com = std::getenv("SRND_EXEC_TWIN");
    std::vector<std::string> exec_args{"--exec=" + com};
    std::vector<std::pair<std::string, std::string>> files;  // option, host path
    for (const std::string& a : args) {
        std::string arg = a;
        for (const char* option : OUTPUT_FILE_OPTIONS)
            if (a.rfind(option, 0) == 0 && a.size() > std::strlen(option)) {
                files.emplace_back(option, a.substr(std::strlen(option)));
                arg = a + ".exec";
            }
        exec_args.push_back(arg);
    }
    const SrndRun exec = run_srnd_once(exec_args, "_exec");
    const std::string what = "with --exec=" + com;
    EXPECT_EQ(exec.status, host.status) << what << "\n" << exec.err;
    EXPECT_EQ(exec.out, host.out) << what;
    EXPECT_EQ(without_machine_times(exec.err), without_machine_times(host.err)) << what;
    for (const auto& [option, path] : files) {
        if (option == std::string("--trace="))
            expect_same_trace(path, path + ".exec");
        else if (option == std::string("--screen-log="))
            EXPECT_EQ(read_whole_file(path + ".exec"), read_whole_file(path)) << what << ": " << option;
        else
            EXPECT_TRUE(wav_frames(read_whole_file(path + ".exec")) == wav_frames(read_whole_file(path)))
                << what << ": the frames of " << option << path << " differ";
    }
}

}  // namespace test
