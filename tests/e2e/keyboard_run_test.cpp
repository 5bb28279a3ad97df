// The demo run end to end, keyboard only, in virtual time: the keys steer the sound through the
// driver's mixer-level entry, the status block follows, the card's vector is taken and given back.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/srnd_process.h"

namespace {

// Runs srnd as a child process with scripted keys and options, and judges each run by its exit
// status, its console text and the trace and screen log it leaves. The two parsers turn those
// files into timed records and lists of rows, which the first test compares key by key; the other
// tests search plain text. Scripts give times in seconds and the trace in microseconds, so a key
// at 1.5 is looked for from 1'500'000. The files are read only after the run has returned.
struct TraceLine {
    long t_us;
    std::string kind;
    // The words after the kind, whose meaning depends on it: a `call` has its entry in field 0 and
    // BX, CX, DX in fields 2 to 4, a `vec` has the vector number and then its new address.
    std::vector<std::string> fields;
};

std::vector<TraceLine> read_trace(const std::string& text) {
    std::vector<TraceLine> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // A stream for each line keeps a short record from taking words out of the next one.
        std::istringstream words(line);
        TraceLine l;
        words >> l.t_us >> l.kind;
        for (std::string w; words >> w;) l.fields.push_back(w);
        lines.push_back(l);
    }
    return lines;
}

// The screen snapshots of a screen log, in order, each as its 25 rows.
std::vector<std::vector<std::string>> read_screens(const std::string& text) {
    std::vector<std::vector<std::string>> screens;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // rfind from position 0 matches only at the start of the row. Rows before the first header
        // belong to no screen and are dropped.
        if (line.rfind("=== screen ", 0) == 0)
            screens.emplace_back();
        else if (!screens.empty())
            screens.back().push_back(line);
    }
    return screens;
}

// The whole row must be equal, so extra text or trailing blanks count as a difference.
bool shows(const std::vector<std::string>& screen, const std::string& row) {
    for (const auto& r : screen)
        if (r == row) return true;
    return false;
}

// BX, CX, DX of a traced far call: level, path word, mixer input.
std::vector<int> level_path_input(const TraceLine& call) {
    // The trace writes these words in hexadecimal: "64" is level 100. The record must have at
    // least five fields, so pass only `call` records.
    return {std::stoi(call.fields[2], nullptr, 16), std::stoi(call.fields[3], nullptr, 16),
            std::stoi(call.fields[4], nullptr, 16)};
}

TEST(KeyboardRun, KeysSteerTheSoundThroughTheDriverAndTheStatusBlockFollows) {
    const std::string script = test::write_temp_file("script",
                                                     "1.0 key Up\n+0.2 screen\n"
                                                     "1.5 key Right\n+0.2 screen\n"
                                                     "2.0 key 0\n+0.2 screen\n"
                                                     "2.5 key Esc\n");
    const std::string trace_path = test::temp_path("trace");
    const std::string log_path = test::temp_path("screens");
    const test::SrndRun run =
        test::run_srnd({"--clock=virtual", "--console=text", "--script=" + script, "--trace=" + trace_path,
                        "--screen-log=" + log_path, "--", "-K"});
    ASSERT_EQ(run.status, 0) << run.err;

    const auto screens = read_screens(test::read_whole_file(log_path));
    ASSERT_EQ(screens.size(), 3u);
    // One Up takes y from 128 to 127; the later Right takes x from 128 to 129 and leaves y alone.
    EXPECT_TRUE(shows(screens[0], "Joystick:   x=128 y=127"));
    EXPECT_TRUE(shows(screens[0], "Left/Right: l=87 r=65"));
    EXPECT_TRUE(shows(screens[0], "Mixer channel is Tonalux PCM (5)"));
    EXPECT_TRUE(shows(screens[1], "Joystick:   x=129 y=127"));
    EXPECT_TRUE(shows(screens[2], "Mixer channel is FM (0)"));

    const auto trace = read_trace(test::read_whole_file(trace_path));
    std::vector<TraceLine> calls;
    for (const auto& l : trace)
        if (l.kind == "call") calls.push_back(l);
    // The preset comes first and shows where the mixer-level entry is.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(level_path_input(calls[0]), (std::vector<int>{100, 0x40, 6}));
    EXPECT_EQ(level_path_input(calls[3]), (std::vector<int>{100, 0, 9}));
    // The entry is learned from the run itself, so the test holds wherever the driver's entry
    // lies.
    const std::string mixer_entry = calls[0].fields[0];

    // After each key but ESC, two calls of that entry: left input, then right input.
    struct Expect {
        // Start of a 400 ms window. The keys are 500 ms apart, so the calls of the next key cannot
        // fall into it: the first window ends at 1'400'000, the second key comes at 1'500'000.
        long after_us;
        std::vector<int> left, right;
    };
    // One step Right leaves the levels at 87 and 65. Key 0 changes only the inputs, from 6 and 13
    // to 1 and 8; the right input is the left one plus 7 in both pairs.
    for (const Expect& e :
         {Expect{1'000'000, {87, 0x40, 6}, {65, 0x40, 13}}, Expect{1'500'000, {87, 0x40, 6}, {65, 0x40, 13}},
          Expect{2'000'000, {87, 0x40, 1}, {65, 0x40, 8}}}) {
        std::vector<TraceLine> after;
        for (const auto& c : calls)
            if (c.fields[0] == mixer_entry && c.t_us >= e.after_us && c.t_us < e.after_us + 400'000)
                after.push_back(c);
        ASSERT_EQ(after.size(), 2u) << "at " << e.after_us;
        EXPECT_EQ(level_path_input(after[0]), e.left);
        EXPECT_EQ(level_path_input(after[1]), e.right);
    }
    for (const auto& c : calls)
        EXPECT_FALSE(c.fields[0] == mixer_entry && c.t_us >= 2'500'000) << "ESC positions nothing";

    // The card's IRQ 7 vector: taken over at the setup, given back before the end.
    std::vector<std::string> irq7;
    // IRQ 7 arrives at interrupt 8 + 7 = 15, hence "0F".
    for (const auto& l : trace)
        if (l.kind == "vec" && l.fields[0] == "0F") irq7.push_back(l.fields[1]);
    ASSERT_EQ(irq7.size(), 2u);
    // Only the segment, the four digits before the colon, is compared; the offset may change
    // freely.
    EXPECT_EQ(irq7[0].substr(0, 4), "0D10") << "the program's handler";
    EXPECT_EQ(irq7[1].substr(0, 4), "F000") << "the BIOS's again";
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back().kind, "exit");
}

// The status block is redrawn on every pass of the loop; the text console writes a line of it only
// when its text changes, while --console=cp437 keeps every byte the program wrote.
TEST(KeyboardRun, TheTextConsoleWritesTheStatusBlockOnlyWhenItChanges) {
    const std::string script =
        test::write_temp_file("script", "1.0 key Up\n1.5 key Up\n2.0 key 0\n3.0 key Esc\n");
    // Collects the lines containing `what`, cut after their last character that is neither a blank
    // nor a carriage return, so padding and CR LF line ends don't matter to the comparison.
    auto lines_with = [](const std::string& text, const std::string& what) {
        std::vector<std::string> found;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.find(what) != std::string::npos)
                found.push_back(line.substr(0, line.find_last_not_of(" \r") + 1));
        return found;
    };
    const test::SrndRun text =
        test::run_srnd({"--clock=virtual", "--console=text", "--script=" + script, "--", "-K"});
    ASSERT_EQ(text.status, 0) << text.err;
    // Three lines: the starting state and one for each Up. Key 0 changes the channel line alone,
    // so it adds none here.
    EXPECT_EQ(lines_with(text.out, "Joystick:"),
              (std::vector<std::string>{"Joystick:   x=128 y=128", "Joystick:   x=128 y=127",
                                        "Joystick:   x=128 y=126"}));
    EXPECT_EQ(lines_with(text.out, "Mixer channel"),
              (std::vector<std::string>{"Mixer channel is Tonalux PCM (5)", "Mixer channel is FM (0)"}));
    EXPECT_NE(text.out.find("Taking input from the keyboard only"), std::string::npos)
        << "the text before the block as it came";

    // The same script again, so only the console mode can account for the different number of
    // lines.
    const test::SrndRun cp437 =
        test::run_srnd({"--clock=virtual", "--console=cp437", "--script=" + script, "--", "-K"});
    ASSERT_EQ(cp437.status, 0) << cp437.err;
    EXPECT_GT(lines_with(cp437.out, "Joystick:").size(), 100u) << "every redraw, byte for byte";
}

TEST(KeyboardRun, WithoutTheDriverTheSetupFails) {
    const test::SrndRun run =
        test::run_srnd({"--clock=virtual", "--console=text", "--driver=none", "--", "-K"});
    EXPECT_EQ(run.status, 255);
    // Both messages in one search string prove that the second follows the first directly.
    EXPECT_NE(run.out.find("Cannot find TXSOUND.SYS\r\nUnable to setup the sound routines!\r\n"),
              std::string::npos)
        << run.out;
}

TEST(KeyboardRun, ADriverTooOldIsNoUsableDriver) {
    const test::SrndRun run =
        test::run_srnd({"--clock=virtual", "--console=text", "--driver=1.02", "--", "-K"});
    EXPECT_EQ(run.status, 255);
    EXPECT_NE(run.out.find("Cannot find TXSOUND.SYS"), std::string::npos);
}

TEST(KeyboardRun, TooLittleMemoryFailsTheSetupWithoutAMessageOfItsOwn) {
    const test::SrndRun run =
        test::run_srnd({"--clock=virtual", "--console=text", "--memory=128", "--", "-K"});
    EXPECT_EQ(run.status, 255);
    // The empty line right before the message shows that no reason was printed there; the next
    // check rules out the driver's message anywhere in the output.
    EXPECT_NE(run.out.find("\r\n\r\nUnable to setup the sound routines!\r\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("TXSOUND"), std::string::npos);
}

}  // namespace

namespace {

TEST(BreakBeforePlayback, ABreakDuringTheCalibrationClosesTheLayerBeforeTheEnd) {
    for (const char* key : {"Ctrl-C", "Ctrl-Break"}) {
        SCOPED_TRACE(key);
        const std::string script = test::write_temp_file("script", std::string("1.0 key ") + key + "\n");
        const std::string trace_path = test::temp_path("trace");
        // Without -K the run asks for the joystick first, so the key at 1.0 comes during the
        // calibration.
        const test::SrndRun run = test::run_srnd({"--clock=virtual", "--console=text", "--script=" + script,
                                                  "--trace=" + trace_path, "--", "-M5"});
        EXPECT_EQ(run.status, 255) << run.err;
        EXPECT_NE(run.out.find("Please position the Joystick"), std::string::npos);
        const std::string trace = test::read_whole_file(trace_path);
        const size_t taken = trace.find(" vec 0F 0D10:");
        ASSERT_NE(taken, std::string::npos);
        // Searching from `taken` on accepts only a restore that comes after the takeover.
        EXPECT_NE(trace.find(" vec 0F F000:", taken), std::string::npos) << "the card's vector given back";
    }
}

TEST(BreakBeforePlayback, DuringPlaybackTheBreakIsIgnored) {
    const std::string script =
        test::write_temp_file("script", "1.0 key Ctrl-C\n1.5 key Ctrl-Break\n2.0 key Esc\n");
    const test::SrndRun run =
        test::run_srnd({"--clock=virtual", "--console=text", "--script=" + script, "--", "-K"});
    // A break that was obeyed would be expected to end with 255, as during the calibration; 0
    // means the run lasted until Esc.
    EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
