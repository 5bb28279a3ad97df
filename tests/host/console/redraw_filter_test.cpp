// The text console's collapse of redraws in place: a status block written again with the same text
// writes nothing; a changed line is written once; text before the first cursor placement, line feeds
// that only skip a row, and scrolling are not lost.
#include "host/console/redraw_filter.h"

#include "support/machine_fixture.h"

namespace {

// The filter fed byte by byte, or a run at a time as the text console feeds it (true).
class RedrawFilterTest : public test::MachineTest, public ::testing::WithParamInterface<bool> {
  protected:
    RedrawFilterTest() {
        if (GetParam()) {
            m.dos().console().on_console_output = nullptr;
            m.dos().console().on_console_run = [this](const uint8_t* bytes, size_t n) {
                filter.run(m.bios().video(), std::string_view(reinterpret_cast<const char*>(bytes), n),
                           bytes[n - 1] == '\n', out);
            };
        } else {
            m.dos().console().on_console_output = [this](uint8_t byte) {
                filter.byte(m.bios().video(), byte, std::string(1, char(byte)), out);
            };
        }
    }
    void print(const char* s) { pc::printf("%s", s); }
    void place(int row, int col = 0) {
        pc::Regs r;
        r.ax = 0x0200;
        r.bx = 0;
        r.dx = uint16_t(row << 8 | col);
        pc::int86(0x10, r);
    }
    // What reached the output since the last look, line ends as LF.
    std::string written() {
        filter.flush(m.bios().video(), out);
        std::string text;
        for (char c : out)
            if (c != '\r') text += c;
        out.clear();
        return text;
    }
    host::RedrawFilter filter;
    std::string out;
};

TEST_P(RedrawFilterTest, TheSameStatusBlockAgainWritesNothingAndAChangeOnce) {
    run([&] {
        print("Title\n\n\n\n\n");
        EXPECT_EQ(written(), "Title\n\n\n\n\n") << "before any placement everything passes, blank lines too";
        // The status block as the demo draws it: its rows, then in place again and again.
        const int top = 1;
        place(top);
        print("x=1\nl=2\nmixer 5\n");
        EXPECT_EQ(written(), "x=1\nl=2\nmixer 5\n");
        for (int pass = 0; pass < 100; ++pass) {
            place(top);
            print("x=1\nl=2\n\n");
        }
        EXPECT_EQ(written(), "") << "a hundred identical redraws";
        place(top);
        print("x=2\nl=2\n\n");
        EXPECT_EQ(written(), "x=2\n") << "only the changed line";
        place(top);
        print("\n\nmixer 0\n");
        EXPECT_EQ(written(), "mixer 0\n") << "line feeds alone skip a row and write nothing";
        // A partial line the program waits after is shown if it changed its row.
        place(top + 4);
        print("Press a fire button");
        EXPECT_EQ(written(), "Press a fire button");
        place(top + 4);
        print("Press a fire button");
        EXPECT_EQ(written(), "");
    });
}

TEST_P(RedrawFilterTest, ALineThatScrollsTheScreenIsWrittenEvenWithTheSameText) {
    run([&] {
        place(24);
        print("same\n");
        EXPECT_EQ(written(), "same\n");
        for (int i = 0; i < 3; ++i) {
            place(24);
            print("same\n");  // the line feed on the last row scrolls: a new row on screen
        }
        EXPECT_EQ(written(), "same\nsame\nsame\n");
    });
}

INSTANTIATE_TEST_SUITE_P(ByteOrRun, RedrawFilterTest, ::testing::Bool(),
                         [](const auto& test_case) { return test_case.param ? "Runs" : "Bytes"; });

}  // namespace
