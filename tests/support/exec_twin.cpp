// The second run of a whole-run test: SRND.COM on the machine's processor core (--exec), compared
// with the host build's run of the same command line.
//
// SRND.COM's drive C: is the host's whole file system, from its current folder, so that it takes
// the -F names the host build takes.
//
// What must be the same: the exit status, standard output byte for byte, standard error (the
// machine times in its messages aside), the screen log, the trace's events (times aside) and the
// card's WAV frames.
//
// Why the times differ: the host build charges each seam call a fixed cost, the processor core
// charges each instruction (emu/cpu/README.md), so the same events come at other microseconds.
// What cannot be the same:
//   - where a hardware interrupt falls among the program's own events: the timer's tick, the
//     card's block interrupt and the keyboard's come at machine times, and the program reaches its
//     next event at other times in the two builds. The comparison lets an interrupt's events (from its "irq"
//     line to its handler's last event) come before or after some of the program's own, and nothing else:
//     every event is there, in the same order within the program and within each handler.
//   - SRND.COM's first DOS call, 4Ah shrinking its block to 810h paragraphs: DOS gives a .COM all
//     memory, while the host build's machine lays out the same block for the built-in program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>

#include "support/srnd_process.h"

namespace test {

namespace {

// Every host option that names a file the run writes: the second run writes its own beside it.
const char* const OUTPUT_FILE_OPTIONS[] = {
    "--trace=", "--wav=", "--speakers-wav=", "--listen-wav=", "--screen-log=", "--plot="};

// The second run's file beside the first's, its extension kept (--plot goes by it).
std::string exec_twin_path(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".exec";
    return path.substr(0, dot) + ".exec" + path.substr(dot);
}

// A device (/dev/full, /dev/null) takes both runs' writes under its own name.
bool is_device(const std::string& path) {
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    return std::filesystem::exists(st) && !std::filesystem::is_regular_file(st) &&
           !std::filesystem::is_directory(st);
}

std::string without_machine_times(const std::string& err) {
    static const std::regex at_time(R"( \(at [0-9.]+ s of machine time\))");
    return std::regex_replace(err, at_time, "");
}

std::vector<std::string> trace_events(const std::string& text, bool exec) {
    std::vector<std::string> events;
    std::istringstream in(text);
    bool first_int = true;
    for (std::string line; std::getline(in, line);) {
        const std::string event = line.substr(line.find(' ') + 1);
        if (event.rfind("int ", 0) == 0) {
            const bool shrink = exec && first_int && event.rfind("int 21 4A00 0810 ", 0) == 0;
            first_int = false;
            if (shrink) continue;
        }
        events.push_back(event);
    }
    return events;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

using Events = std::vector<std::string>;

bool same_run(const Events& a, size_t at_a, const Events& b, size_t at_b, size_t n) {
    if (at_a + n > a.size() || at_b + n > b.size()) return false;
    return std::equal(a.begin() + long(at_a), a.begin() + long(at_a + n), b.begin() + long(at_b));
}

// Where one side takes a hardware interrupt earlier: `a` has "irq N" at i where `b` has the
// program's own events first. Finds the same interrupt further on in `b` and the length of its
// handler's events, such that `a` = handler then those events and `b` = those events then
// handler. Returns the handler's length with its "irq" line, 0 if there is none.
size_t floating_interrupt(const Events& a, size_t i, const Events& b, size_t j, size_t& b_irq) {
    constexpr size_t LOOK_AHEAD = 400, LONGEST_HANDLER = 200;
    for (size_t k = j + 1; k < b.size() && k < j + LOOK_AHEAD; ++k) {
        if (b[k] != a[i]) continue;
        const size_t between = k - j;
        for (size_t handler = 1; handler <= LONGEST_HANDLER; ++handler)
            if (same_run(a, i, b, k, handler) && same_run(a, i + handler, b, j, between)) {
                b_irq = k;
                return handler;
            }
        return 0;
    }
    return 0;
}

// The first event from which the two can no longer be matched; npos when they agree.
size_t first_disagreement(const Events& host, const Events& exec) {
    size_t i = 0, j = 0;
    while (i < host.size() && j < exec.size()) {
        if (host[i] == exec[j]) {
            ++i, ++j;
            continue;
        }
        size_t other = 0, handler = 0;
        if (host[i].rfind("irq ", 0) == 0 && (handler = floating_interrupt(host, i, exec, j, other))) {
            const size_t between = other - j;
            i += handler + between;
            j = other + handler;
        } else if (exec[j].rfind("irq ", 0) == 0 && (handler = floating_interrupt(exec, j, host, i, other))) {
            const size_t between = other - i;
            j += handler + between;
            i = other + handler;
        } else {
            return i;
        }
    }
    return i == host.size() && j == exec.size() ? std::string::npos : i;
}

void expect_same_trace(const std::string& host_path, const std::string& exec_path) {
    std::vector<std::string> host = trace_events(read_whole_file(host_path), false);
    std::vector<std::string> exec = trace_events(read_whole_file(exec_path), true);
    // A trace that --trace-limit stopped ends where its bytes ran out, which the two builds reach
    // at events apart (a line's length differs with its code addresses): what both hold is compared.
    auto limited = [](std::vector<std::string>& events) {
        const bool cut = !events.empty() && events.back().rfind("limit ", 0) == 0;
        if (cut) events.pop_back();
        return cut;
    };
    if (limited(host) | limited(exec)) {
        const size_t both = std::min(host.size(), exec.size());
        host.resize(both);
        exec.resize(both);
    }
    const size_t i = first_disagreement(host, exec);
    if (i == std::string::npos) return;
    std::ostringstream where;
    where << "the traces part at event " << i + 1 << " of " << host.size() << " (host) and " << exec.size()
          << " (--exec):\n";
    for (size_t k = i >= 3 ? i - 3 : 0; k < i + 6 && k < std::max(host.size(), exec.size()); ++k)
        where << (k < host.size() ? host[k] : "-") << "    |    " << (k < exec.size() ? exec[k] : "-")
              << "\n";
    ADD_FAILURE() << where.str();
}

// The card's WAV: 16-bit frames. The same register write comes a few microseconds apart, so a
// change of level can land a frame or two apart, and the run ends a few frames apart; every other
// frame must be the same.
void expect_same_card_frames(const std::string& host_path, const std::string& exec_path) {
    const std::string host = read_whole_file(host_path), exec = read_whole_file(exec_path);
    ASSERT_GE(host.size(), 44u) << host_path;
    ASSERT_GE(exec.size(), 44u) << exec_path;
    ASSERT_EQ(host.substr(0, 4), "RIFF");
    ASSERT_EQ(host.substr(20, 16), exec.substr(20, 16)) << "the same format";
    const unsigned rate = uint8_t(host[24]) | uint8_t(host[25]) << 8 | uint8_t(host[26]) << 16;
    const size_t frame_bytes = uint8_t(host[32]);
    const size_t h = host.find("data", 12) + 8, e = exec.find("data", 12) + 8;
    const size_t host_frames = (host.size() - h) / frame_bytes, exec_frames = (exec.size() - e) / frame_bytes;
    const size_t ms = rate / 1000;
    EXPECT_LE(std::max(host_frames, exec_frames) - std::min(host_frames, exec_frames), 20 * ms)
        << host_frames << " frames against " << exec_frames;
    size_t run = 0, longest = 0, differing = 0;
    for (size_t f = 0; f < std::min(host_frames, exec_frames); ++f) {
        const bool same =
            host.compare(h + f * frame_bytes, frame_bytes, exec, e + f * frame_bytes, frame_bytes) == 0;
        run = same ? 0 : run + 1;
        differing += !same;
        longest = std::max(longest, run);
    }
    EXPECT_LE(longest, 2 * ms) << "frames differ for longer than a register write's shift, of " << differing
                               << " differing in all, in " << host_path;
}

}  // namespace

void expect_exec_twin_agrees(const std::vector<std::string>& args, const SrndRun& host) {
    // An output refused for being an input or another output: the twin's outputs have names of
    // their own, so its command line is not the same.
    if (host.status == 2 && host.err.find(" name the same file") != std::string::npos) return;
    const std::string com = std::getenv("SRND_EXEC_TWIN");
    // Drive C: the whole host, so that SRND.COM takes the -F names the host build takes (absolute
    // ones too), from the same current folder.
    std::vector<std::string> exec_args{"--exec=" + com, "--drive-c=/"};
    std::vector<std::pair<std::string, std::string>> files;  // option, host path
    for (const std::string& a : args) {
        std::string arg = a;
        for (const char* option : OUTPUT_FILE_OPTIONS)
            if (a.rfind(option, 0) == 0 && a.size() > std::strlen(option) &&
                !is_device(a.substr(std::strlen(option)))) {
                files.emplace_back(option, a.substr(std::strlen(option)));
                arg = option + exec_twin_path(a.substr(std::strlen(option)));
            }
        exec_args.push_back(arg);
    }
    const SrndRun exec = run_srnd_once(exec_args, "_exec");
    const std::string what = "with --exec=" + com;
    EXPECT_EQ(exec.status, host.status) << what << "\n" << exec.err;
    EXPECT_EQ(exec.out, host.out) << what;
    std::string exec_err = without_machine_times(exec.err);
    for (const auto& file : files) exec_err = replaced(exec_err, exec_twin_path(file.second), file.second);
    EXPECT_EQ(exec_err, without_machine_times(host.err)) << what;
    // A refused or failed run puts no output in place: what is there is older than the run.
    if (host.status == 2 || host.status == 70 || host.status == 74) return;
    for (const auto& [option, path] : files) {
        const std::string twin = exec_twin_path(path);
        if (!std::filesystem::exists(path)) {
            EXPECT_FALSE(std::filesystem::exists(twin)) << what << ": " << option;
            continue;
        }
        EXPECT_TRUE(std::filesystem::exists(twin)) << what << ": " << option;
        if (option == std::string("--trace="))
            expect_same_trace(path, twin);
        else if (option == std::string("--screen-log="))
            EXPECT_EQ(read_whole_file(twin), read_whole_file(path)) << what << ": " << option;
        else if (option == std::string("--wav="))
            expect_same_card_frames(path, twin);
        // The receiver's feeds (--speakers-wav) and what is listened to (--listen-wav) come from
        // the card's output through the decoder's filters, which spread a frame's shift over their
        // whole response: the card's frames are the comparison. The picture (--plot) draws those feeds and
        // the mixer's changes at their machine times.
    }
}

}  // namespace test
