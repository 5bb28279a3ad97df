// The demo run end to end in joystick mode, in virtual time: calibration in the corner, then the
// stick steers the sound once per clock tick, on the rear path below the calibrated centre.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/srnd_process.h"

namespace {

struct MixerCall {
    double t_s;
    int level, path, input;
};

// The calls of the driver's mixer-level entry (the one the four preset calls go to).
std::vector<MixerCall> mixer_calls(const std::string& trace) {
    std::vector<MixerCall> calls;
    std::istringstream in(trace);
    std::string line, entry;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        long t;
        std::string kind, target, ax, bx, cx, dx;
        w >> t >> kind;
        if (kind != "call") continue;
        w >> target >> ax >> bx >> cx >> dx;
        if (entry.empty()) entry = target;
        if (target != entry) continue;
        calls.push_back({double(t) / 1e6, std::stoi(bx, nullptr, 16), std::stoi(cx, nullptr, 16),
                         std::stoi(dx, nullptr, 16)});
    }
    return calls;
}

TEST(JoystickRun, TheStickSteersTheSoundEighteenTimesASecond) {
    std::ostringstream script;
    script << "0.5 joy 400 300 1\n"   // the corner, with a button: calibrates
           << "1.0 joy 400 300 0\n";  // released
    for (int i = 0; i <= 20; ++i)
        script << 1.5 + i * 0.1 << " joy " << i * 20 << " 148\n";  // left to right, just above the centre
    for (int i = 0; i <= 20; ++i) script << 4.0 + i * 0.07 << " joy 200 " << i * 15 << "\n";  // top to bottom
    script << "5.5 joy 200 250\n+0.2 screen\n6.0 key Esc\n";
    const std::string script_path = test::write_temp_file("script", script.str());
    const std::string trace_path = test::temp_path("trace");
    const std::string log_path = test::temp_path("screens");
    const test::SrndRun run =
        test::run_srnd({"--clock=virtual", "--console=text", "--script=" + script_path,
                        "--trace=" + trace_path, "--screen-log=" + log_path, "--", "-M5"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Please position the Joystick in the bottom right corner."), std::string::npos);

    // Corner 400, 300: scales 62 and 84, centre 126. At 200, 250 the status shows the scaled counts.
    const std::string screens = test::read_whole_file(log_path);
    EXPECT_NE(screens.find("Joystick:   x=125 y=211"), std::string::npos) << screens;

    const auto calls = mixer_calls(test::read_whole_file(trace_path));
    ASSERT_GT(calls.size(), 4u);
    int pairs_in_second = 0;
    for (const auto& c : calls)
        if (c.t_s >= 2.0 && c.t_s < 3.0 && c.input == 6) ++pairs_in_second;
    EXPECT_GE(pairs_in_second, 18);
    EXPECT_LE(pairs_in_second, 19);

    // Left to right, one step above the centre (y 125 against 126): both inputs on the play-only
    // path, the left level falling from full to nearly the floor.
    int first_left = -1, last_left = -1;
    for (const auto& c : calls) {
        if (c.t_s < 1.6 || c.t_s >= 3.6) continue;
        if (c.input == 13) {
            EXPECT_EQ(c.path, 0x40) << "at " << c.t_s;
        }
        if (c.input == 6) {
            if (first_left < 0) first_left = c.level;
            last_left = c.level;
        }
    }
    EXPECT_EQ(first_left, 100) << "full left";
    EXPECT_EQ(last_left, 51) << "the right edge (position 249)";

    // Top to bottom: the right input takes the rear path from the centre down.
    for (const auto& c : calls) {
        if (c.input != 13 || c.t_s < 4.05 || c.t_s >= 6.0) continue;
        const int y_count = std::min(20, int((c.t_s - 4.0) / 0.07 + 1e-9)) * 15;
        const int pos_y = (c.t_s >= 5.5 ? 250 : y_count) * 84 / 100 + 1;
        EXPECT_EQ(c.path, 126 > pos_y ? 0x40 : 0) << "at " << c.t_s << " s, pos_y " << pos_y;
    }
}

}  // namespace
