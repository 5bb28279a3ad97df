// The DOS console on the BIOS text screen: teletype output, scrolling, the cursor, keyboard input
// with extended keys, and the console break.
#include "support/machine_fixture.h"

namespace {

using test::MachineTest;

// `text` put into memory at `at` as plain bytes (no machine time), then written with DOS 40h to
// standard output: from the call on, only DOS's own work costs time.
void write_from_memory(emu::Machine& m, pc::FarPtr at, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i)
        m.memory.write8(pc::linear(pc::FarPtr{uint16_t(at.off + i), at.seg}), uint8_t(text[i]));
    pc::Regs r;
    r.ax = 0x4000;
    r.bx = 1;
    r.cx = uint16_t(text.size());
    r.dx = at.off;
    r.ds = at.seg;
    pc::int86(0x21, r);
}

class ConsoleTest : public MachineTest {
  protected:
    void print(const char* s) { pc::printf("%s", s); }
    // The bytes as they are, through DOS function 40h on standard output (no C runtime between).
    void dos_write(const char* s) {
        const uint16_t at = 0x0100;
        uint16_t n = 0;
        for (; s[n]; ++n) pc::pokeb(pc::data_address(uint16_t(at + n)), uint8_t(s[n]));
        pc::Regs r;
        r.ax = 0x4000;
        r.bx = 1;
        r.cx = n;
        r.dx = pc::data_address(at).off;
        r.ds = pc::data_address(at).seg;
        pc::int86(0x21, r);
    }
    uint16_t dos(uint16_t ax) {
        pc::Regs r;
        r.ax = ax;
        pc::int86(0x21, r);
        return r.ax;
    }
    void set_cursor(int row, int col) {
        pc::Regs r;
        r.ax = 0x0200;
        r.dx = uint16_t(row << 8 | col);
        pc::int86(0x10, r);
    }
    int cursor_row() {
        pc::Regs r;
        r.ax = 0x0300;
        pc::int86(0x10, r);
        return pc::high_byte(r.dx);
    }
};

TEST_F(ConsoleTest, TeletypeWritesAtTheCursorAndScrollsAtTheBottom) {
    set_cursor(10, 0);
    print("row ten\r\nrow eleven");
    EXPECT_EQ(screen_row(10), "row ten");
    EXPECT_EQ(screen_row(11), "row eleven");
    EXPECT_EQ(cursor_row(), 11);
    set_cursor(24, 0);
    print("last\n\n\n\n");
    EXPECT_EQ(cursor_row(), 24) << "the cursor stays on the last row";
    EXPECT_EQ(screen_row(20), "last") << "four line ends scrolled it up four rows";
    EXPECT_EQ(screen_row(7), "row eleven");
    EXPECT_EQ(console, "row ten\r\r\nrow elevenlast\r\n\r\n\r\n\r\n")
        << "DOS reports every console byte; the runtime's text-mode output writes a line end as CR LF";
}

TEST_F(ConsoleTest, LineEndAloneKeepsTheColumnAndLongLinesWrap) {
    set_cursor(3, 0);
    dos_write("abc\ndef");
    EXPECT_EQ(screen_row(4), "   def") << "a bare line feed moves down, not back";
    set_cursor(7, 0);
    print("abc\ndef");
    EXPECT_EQ(screen_row(8), "def") << "printf's line end starts the next row";
    set_cursor(5, 78);
    print("xyz");
    EXPECT_EQ(screen_row(5), std::string(78, ' ') + "xy");
    EXPECT_EQ(screen_row(6), "z");
}

TEST_F(ConsoleTest, ExtendedKeysAreReadAsZeroThenTheScanCode) {
    m.keyboard().press({0x4800});  // Up
    m.keyboard().press({0x1E61});  // a
    m.step(5'000'000);
    EXPECT_EQ(dos(0x0B00) & 0xFF, 0xFF);
    EXPECT_EQ(dos(0x0800) & 0xFF, 0x00);
    EXPECT_EQ(dos(0x0B00) & 0xFF, 0xFF) << "the scan code still waits";
    EXPECT_EQ(dos(0x0800) & 0xFF, 0x48);
    EXPECT_EQ(dos(0x0800) & 0xFF, 'a');
    EXPECT_EQ(dos(0x0B00) & 0xFF, 0x00);
}

TEST_F(ConsoleTest, AskingTwiceForAWaitingKeyIsNotIdle) {
    press_at(1'000'000, {0x1E61});
    while ((dos(0x0B00) & 0xFF) == 0) {
    }
    const emu::TimeNs arrived = m.now();
    EXPECT_EQ(dos(0x0B00) & 0xFF, 0xFF) << "no more input can come, but the key is there";
    EXPECT_EQ(dos(0x0800) & 0xFF, 'a');
    EXPECT_LT(m.now() - arrived, 100'000) << "the second question did not jump ahead in time";
}

TEST_F(ConsoleTest, ReadingWaitsInVirtualTimeForTheNextScriptedKey) {
    press_at(3 * emu::NS_PER_SECOND, {0x011B});
    EXPECT_EQ(dos(0x0800) & 0xFF, 0x1B);
    EXPECT_GE(m.now(), 3 * emu::NS_PER_SECOND);
    EXPECT_LT(m.now(), 3 * emu::NS_PER_SECOND + 10'000'000) << "the wait jumped straight to the key";
}

TEST_F(ConsoleTest, WaitingForInputThatCannotComeIsAFault) {
    EXPECT_THROW(dos(0x0800), emu::MachineFault);
}

TEST_F(ConsoleTest, CtrlCEndsTheProgramThroughInt23) {
    press_at(1'000'000, {0x2E03});
    const auto end = run([this] {
        dos(0x0800);
        ADD_FAILURE() << "the read returned";
    });
    EXPECT_TRUE(end.by_break);
    EXPECT_EQ(console, "^C\r\n");
}

TEST_F(ConsoleTest, IgnoredBreakRestartsTheReadAndTheOldHandlingComesBackAtTheEnd) {
    const pc::FarPtr dos_break = m.vector(0x23);
    press_at(1'000'000, {0, true});  // Ctrl-Break
    press_at(2'000'000, {0x1E61});
    int key = 0;
    const auto end = run([&] {
        pc::signal(pc::SIGNAL_INTERRUPT, pc::signal_ignore());
        EXPECT_TRUE(m.in_program_image(m.vector(0x23)));
        key = dos(0x0800) & 0xFF;
        pc::exit(7);
    });
    EXPECT_FALSE(end.by_break);
    EXPECT_EQ(end.status, 7);
    EXPECT_EQ(key, 'a') << "the break was ignored and the read went on";
    EXPECT_EQ(m.vector(0x23), dos_break) << "DOS restores INT 23h from the PSP";
}

TEST_F(ConsoleTest, TheTickWaitFastForwardsInVirtualTime) {
    pc::Regs r;
    r.ax = 0;
    pc::int86(0x1A, r);
    const uint16_t start = r.dx;
    int polls = 0;
    do {
        r.ax = 0;
        pc::int86(0x1A, r);
        ++polls;
    } while (uint16_t(r.dx - start) < 18);
    EXPECT_NEAR(double(m.now()) / emu::NS_PER_SECOND, 18 * 65536.0 / 1193180, 0.001);
    EXPECT_LT(polls, 100) << "idle polls jump to the next tick instead of spinning";
}

}  // namespace

namespace {

// DOS looks for a console break at each write through INT 16h, so a program's hook there sees
// the status calls (and can answer them: a Ctrl-C it reports is taken as the break).
TEST_F(ConsoleTest, TheBreakCheckOfAWriteGoesThroughAHookedInt16h) {
    int status_calls = 0;
    const pc::FarPtr bios_keyboard = m.vector(0x16);
    m.set_vector(0x16, m.add_routine(emu::Owner::Program, emu::layout::PROGRAM_CODE_SEG, "test keyboard hook",
                                     [&status_calls, bios_keyboard](pc::Regs& r) {
                                         if (pc::high_byte(r.ax) == 0x01) ++status_calls;
                                         pc::call_int(bios_keyboard, r);
                                     }));
    dos_write("one");
    dos_write("two");
    EXPECT_EQ(status_calls, 2);
    EXPECT_EQ(screen_row(0), "onetwo");
    m.set_vector(0x16, bios_keyboard);
    dos_write("!");
    EXPECT_EQ(status_calls, 2);
}

// The console's way to the screen, plain and with a program's hook on INT 10h chained in front of
// the BIOS (as a screen grabber would): the same screen, the hook sees each character in order, and
// an interrupt pending while the writer has interrupts off is taken once, as the BIOS enables them,
// before the first character is drawn.
TEST_F(ConsoleTest, HookedOrNotTheScreenGetsEachCharacterWithInterruptsAsTheBiosGivesThem) {
    for (const bool hooked : {false, true}) {
        SCOPED_TRACE(hooked ? "INT 10h hooked" : "the BIOS's own INT 10h");
        std::string seen;
        const pc::FarPtr bios_video = m.vector(0x10);
        const pc::FarPtr hook = m.add_routine(emu::Owner::Program, emu::layout::PROGRAM_CODE_SEG,
                                              "test video hook", [&seen, bios_video](pc::Regs& r) {
                                                  if (pc::high_byte(r.ax) == 0x0E)
                                                      seen += char(pc::low_byte(r.ax));
                                                  pc::call_int(bios_video, r);
                                              });
        size_t drawn_at_interrupt = std::string::npos;
        int interrupts = 0;
        const pc::FarPtr irq3 =
            m.add_routine(emu::Owner::Program, emu::layout::PROGRAM_CODE_SEG, "test IRQ 3", [&](pc::Regs&) {
                ++interrupts;
                drawn_at_interrupt = screen_row(2).size();
                m.raise_irq(3, false);
                pc::outb(0x20, 0x20);
            });
        const pc::FarPtr old_irq3 = m.vector(0x0B);
        m.set_vector(0x0B, irq3);
        if (hooked) m.set_vector(0x10, hook);
        pc::outb(0x21, uint8_t(pc::inb(0x21) & ~0x08));
        set_cursor(2, 0);
        pc::cli();
        m.raise_irq(3, true);
        dos_write("abc");
        pc::sti();
        EXPECT_EQ(screen_row(2), "abc");
        EXPECT_EQ(seen, hooked ? "abc" : "");
        EXPECT_EQ(interrupts, 1);
        EXPECT_EQ(drawn_at_interrupt, 0u);
        pc::outb(0x21, uint8_t(pc::inb(0x21) | 0x08));
        m.set_vector(0x10, bios_video);
        m.set_vector(0x0B, old_irq3);
        set_cursor(2, 0);
        dos_write("   ");
    }
}

// Every character costs the teletype's time, a string of N bytes N of them, and an interrupt that
// falls due on the way is taken after the byte on which it fell due: the same whether the string
// goes a run at a time or, with a byte hook, byte by byte.
TEST_F(ConsoleTest, EachCharacterCostsTheTeletypesTimeAndATimerFallsDueBetweenTwo) {
    const emu::TimeNs char_ns = m.settings().teletype_char_ns;
    ASSERT_GT(char_ns, 0);
    auto write = [&](const std::string& text) { write_from_memory(m, pc::data_address(0x0100), text); };
    int row = 4;
    for (const bool by_bytes : {false, true}) {
        SCOPED_TRACE(by_bytes ? "a byte hook" : "runs");
        if (by_bytes) m.dos().console().on_console_output = [](uint8_t) {};
        size_t drawn_at_interrupt = std::string::npos;
        const pc::FarPtr irq3 =
            m.add_routine(emu::Owner::Program, emu::layout::PROGRAM_CODE_SEG, "test IRQ 3", [&](pc::Regs&) {
                drawn_at_interrupt = screen_row(row).size();
                m.raise_irq(3, false);
                pc::outb(0x20, 0x20);
            });
        const pc::FarPtr old_irq3 = m.vector(0x0B);
        m.set_vector(0x0B, irq3);
        pc::outb(0x21, uint8_t(pc::inb(0x21) & ~0x08));
        set_cursor(row, 0);
        // Due half way through the sixth character, counted from where DOS starts drawing.
        emu::Timer request(m.scheduler, "test request", [&] { m.raise_irq(3, true); });
        request.schedule_at(m.now() + m.settings().int_cost_ns + 5 * char_ns + char_ns / 2);
        write("twenty characters...");
        EXPECT_EQ(screen_row(row), "twenty characters...");
        EXPECT_EQ(drawn_at_interrupt, 6u);
        pc::outb(0x21, uint8_t(pc::inb(0x21) | 0x08));
        m.set_vector(0x0B, old_irq3);
        // Without an interrupt on the way, exactly the characters' time.
        set_cursor(++row, 0);
        const emu::TimeNs before = m.now();
        write("0123456789");
        EXPECT_EQ(m.now() - before, m.settings().int_cost_ns + 10 * char_ns);
        m.dos().console().on_console_output = nullptr;
        ++row;
    }
}

}  // namespace

namespace {

// What a string written with DOS 40h leaves: the screen, the cursor, the bytes the console hook got
// and, for a hook that takes runs, how they were cut.
struct Written {
    std::string screen;
    int row, col;
    std::string bytes;
    std::vector<std::string> runs;
    std::vector<int> rows_before;  // the cursor row each run found (drawn up to the run, no further)
};

// On a fresh machine: the cursor at (row, col), then `text` written from `at` with a byte hook or
// a run hook.
Written write_on_fresh_machine(const std::string& text, pc::FarPtr at, int row, int col, bool runs) {
    emu::Machine m(test::virtual_settings());
    emu::SeamBinding bind(m);
    m.dos().start_program();
    Written w;
    if (runs)
        m.dos().console().on_console_run = [&](const uint8_t* bytes, size_t n) {
            w.runs.emplace_back(reinterpret_cast<const char*>(bytes), n);
            w.bytes += w.runs.back();
            w.rows_before.push_back(m.bios().video().cursor_row());
        };
    else
        m.dos().console().on_console_output = [&](uint8_t c) { w.bytes += char(c); };
    // Every cell in a colour of its own, so that drawing that touched the attributes shows.
    for (int y = 0; y < emu::SCREEN_ROWS; ++y)
        for (int x = 0; x < emu::SCREEN_COLS; ++x)
            m.memory.write8(emu::TEXT_SCREEN + uint32_t(y * emu::SCREEN_COLS + x) * 2 + 1,
                            uint8_t(y * 7 + x));
    m.run_program([&] {
        pc::Regs r;
        r.ax = 0x0200;
        r.dx = uint16_t(row << 8 | col);
        pc::int86(0x10, r);
        write_from_memory(m, at, text);
        pc::exit(0);
    });
    for (int y = 0; y < emu::SCREEN_ROWS; ++y)
        for (int x = 0; x < emu::SCREEN_COLS; ++x) {
            w.screen += char(m.bios().video().char_at(y, x));
            w.screen += char(m.bios().video().attr_at(y, x));
        }
    w.row = m.bios().video().cursor_row();
    w.col = m.bios().video().cursor_col();
    return w;
}

// A string goes to the screen a run at a time where it can, and the result is the byte-by-byte one:
// line control, the bell, wrapping, scrolling, code page 437 bytes, and strings the drawing itself
// overwrites (in video memory) or that wrap their segment, which go byte by byte.
TEST(ConsoleRuns, AStringDrawnInRunsLeavesWhatByteByByteLeaves) {
    const pc::FarPtr data = pc::far_ptr(emu::layout::PROGRAM_DATA_SEG, 0x0100);
    // Stretches of 8 to 15 drawn bytes, each ended by a bell, a backspace or a return: a line
    // control byte at every place of an eight-byte block.
    std::string control_in_blocks;
    for (int k = 0; k < 8; ++k)
        control_in_blocks += std::string(size_t(8 + k), char('a' + k)) + "\x07\x08\r"[k % 3];
    const struct {
        const char* what;
        std::string text;
        pc::FarPtr at;
        int row, col;
        size_t runs;  // how many runs the hook is handed
    } cases[] = {
        {"plain text", "status line", data, 3, 0, 1},
        {"CR LF lines", "one\r\ntwo\r\nthree", data, 3, 0, 3},
        {"bell and backspace",
         "ab\x07\x08"
         "c\x08\x08\x08\x08X",
         data, 3, 0, 1},
        {"wrap at the last column", "wxyz\r\n", data, 5, 78, 1},
        {"scrolling at the bottom", "last\r\n\n\nend", data, 24, 0, 4},
        {"code page 437 and control glyphs", std::string("\x1b\xb3\x01\xdb\x7f", 5), data, 0, 0, 1},
        {"a cursor past the screen", "far", data, 40, 90, 1},
        {"a cursor below the screen", "below", data, 40, 10, 1},
        {"a line over three rows", std::string(170, 'x') + "y", data, 10, 5, 1},
        {"line control at each place of a block", control_in_blocks, data, 2, 0, 1},
        {"blocks that end at the row's end", "0123456789ABCDEFnext", data, 6, 64, 1},
        {"high and low drawn bytes in a block",
         std::string("\x80\xff\x0e\x0f\x10\xb3\xdb\xfe\x0b\x0cmore", 14), data, 7, 3, 1},
        {"the string in video memory, overwritten as drawn", "abcdefgh\r\nijk", pc::far_ptr(0xB800, 0x0000),
         0, 2, 13},
        {"the string in the BIOS data area", "ab", pc::far_ptr(0x0040, 0x00A0), 1, 1, 2},
        {"a string that wraps its segment", "wrapped\r\n",
         pc::far_ptr(emu::layout::ARENA_SEG + 0x100, 0xFFFC), 2, 0, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Written bytes = write_on_fresh_machine(c.text, c.at, c.row, c.col, false);
        const Written runs = write_on_fresh_machine(c.text, c.at, c.row, c.col, true);
        EXPECT_EQ(runs.screen, bytes.screen);
        EXPECT_EQ(runs.row, bytes.row);
        EXPECT_EQ(runs.col, bytes.col);
        EXPECT_EQ(runs.bytes, bytes.bytes);
        EXPECT_EQ(runs.runs.size(), c.runs);
        for (const std::string& run : runs.runs) {
            const size_t line_feed = run.find('\n');
            EXPECT_TRUE(line_feed == std::string::npos || line_feed == run.size() - 1)
                << "a line feed ends a run: " << run;
        }
    }
    // Each run is handed on before any of it is drawn, after everything before it is.
    const Written lines = write_on_fresh_machine("one\r\ntwo\r\nthree", data, 3, 0, true);
    EXPECT_EQ(lines.rows_before, (std::vector<int>{3, 4, 5}));
}

}  // namespace
