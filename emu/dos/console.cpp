#include "emu/dos/console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "emu/bios/bios.h"
#include "emu/memory_map.h"

namespace emu {

namespace {
// Whether bytes first..first+count-1 lie clear of what the teletype may write: the BIOS data area,
// and the cells of every cursor position the data area can hold on any of the eight pages (row
// and column up to 255, beyond the screen's own).
bool clear_of_teletype(uint32_t first, uint32_t count) {
    constexpr uint32_t CELLS_END = TEXT_SCREEN + 7 * 0x1000 + 2 * (256 * SCREEN_COLS + 256);
    const uint32_t end = first + count;
    return (end <= bda::BASE || first >= bda::BASE + 0x100) && (end <= TEXT_SCREEN || first >= CELLS_END);
}
}  // namespace

bool DosConsole::screen_unhooked() const {
    return m_.vector_is(0x29, fast_output_routine_) && m_.vector_is(0x10, m_.bios().video().routine());
}

void DosConsole::tell(const uint8_t* bytes, size_t count, Sink sink) {
    if (sink == Sink::Screen && on_screen_run) {
        on_screen_run(bytes, count);
        return;
    }
    if (on_console_output)
        for (size_t i = 0; i < count; ++i) on_console_output(bytes[i]);
    if (on_console_run) on_console_run(bytes, count);
}

void DosConsole::out(uint8_t ch, Sink sink) {
    tell(&ch, 1, sink);
    if (screen_unhooked()) {
        // Nobody hooked the way to the screen: INT 29h's INT 10h teletype without the lookups.
        // The BIOS's video routine enables interrupts first, as it does when called.
        m_.run_nested(2, [&] {
            m_.sti();
            m_.bios().video().teletype(ch);
        });
        return;
    }
    pc::Regs r;
    r.ax = ch;
    m_.interrupt(0x29, r);
}

void DosConsole::write(uint16_t ds, uint16_t dx, uint16_t count, Sink sink) {
    // Drawn byte by byte through the unhooked vectors, a string takes the teletype's time a byte
    // at a time and an interrupt falls due between two bytes at the earliest. So the bytes before
    // the next due timer are drawn as one run with their time taken at once, the same result; the
    // byte on which a timer falls due goes the byte's way, and with it any interrupt. Byte by byte throughout
    // when a hook wants single bytes or the string lies where the drawing writes (or wraps in its segment or
    // memory).
    const uint32_t first = pc::linear(pc::far_ptr(ds, dx));
    const bool runs_possible =
        uint32_t(dx) + count <= 0x10000 && first + count <= MEMORY_BYTES && clear_of_teletype(first, count);
    const TimeNs char_ns = m_.settings().teletype_char_ns;
    const uint8_t* text = m_.memory.data() + first;
    for (size_t done = 0; done < count;) {
        size_t n = 0;
        if (runs_possible && (!on_console_output || (sink == Sink::Screen && on_screen_run)) &&
            !m_.interrupt_ready() && !m_.pics.intr() && screen_unhooked()) {
            const void* line_feed = std::memchr(text + done, '\n', count - done);
            n = line_feed ? size_t(static_cast<const uint8_t*>(line_feed) - (text + done)) + 1 : count - done;
            // (Timers are far apart next to a line's characters: the division is seldom needed.)
            const TimeNs room = m_.scheduler.next_due() - m_.now() - 1;
            if (char_ns > 0 && TimeNs(n) * char_ns > room) n = room > 0 ? size_t(room / char_ns) : 0;
        }
        if (n == 0) {
            out(m_.memory.read8(pc::linear(pc::far_ptr(ds, uint16_t(dx + done)))), sink);
            ++done;
            continue;
        }
        tell(text + done, n, sink);
        m_.bios().video().teletype_run(text + done, n);
        done += n;
    }
}

bool DosConsole::check_break() {
    Bios& bios = m_.bios();
    const uint32_t break_flag = uint32_t(layout::DOS_SEG) << 4;
    bool taken = m_.memory.read8(break_flag) != 0;
    // Asked before every console write: the common answer, no break, is read off the keyboard
    // buffer when INT 16h is still the BIOS's and no interrupt waits (none could be taken on the way
    // in or out), as then the status call changes nothing.
    if (!taken && !m_.pics.intr() && m_.vector_is(0x16, bios.keyboard_routine()) &&
        !(bios.key_waiting() && pc::low_byte(bios.peek_key()) == 0x03))
        return false;
    pc::Regs status;
    status.ax = 0x0100;
    if (m_.vector_is(0x16, bios.keyboard_routine()))
        m_.run_nested(1, [&] { bios.keyboard_service(status); });  // INT 16h without the lookups
    else
        m_.interrupt(0x16, status);
    if (!(status.flags & pc::FLAG_ZERO) && pc::low_byte(status.ax) == 0x03) {
        pc::Regs read;
        read.ax = 0x0000;
        m_.interrupt(0x16, read);
        taken = true;
    }
    if (!taken) return false;
    m_.memory.write8(break_flag, 0);
    if (m_.memory.read8(bda::BREAK_FLAG) & 0x80) {
        // The Ctrl-Break left a 0000h key in the buffer; DOS throws it away.
        if (bios.key_waiting() && bios.peek_key() == 0) bios.take_key();
    }
    pending_scan_ = -1;
    for (uint8_t c : {uint8_t('^'), uint8_t('C'), uint8_t('\r'), uint8_t('\n')}) out(c);
    pc::Regs r;
    m_.interrupt(0x23, r);
    return true;  // the handler returned: the function starts again
}

int DosConsole::read_char(bool wait, bool check) {
    if (pending_scan_ >= 0) {
        const int c = pending_scan_;
        pending_scan_ = -1;
        return c;
    }
    for (;;) {
        if (check) break_check_loop();
        pc::Regs status;
        status.ax = 0x0100;
        m_.interrupt(0x16, status);
        if (status.flags & pc::FLAG_ZERO) {
            if (!wait) return -1;
            m_.step(1000);
            m_.poll(poll_id::KEYBOARD_WAIT, 0, PollKind::Input);
            continue;
        }
        if (check && pc::low_byte(status.ax) == 0x03) continue;  // a Ctrl-C: the break check takes it
        pc::Regs read;
        read.ax = 0x0000;
        m_.interrupt(0x16, read);
        const uint8_t ascii = pc::low_byte(read.ax);
        if (ascii == 0 && read.ax == 0) continue;  // the 0000h left by Ctrl-Break
        if (ascii == 0) pending_scan_ = pc::high_byte(read.ax);
        return ascii;
    }
}

// --- input ------------------------------------------------------------------------------------

bool DosConsole::key_waiting() {
    break_check_loop();
    if (pending_scan_ >= 0) return true;
    pc::Regs status;
    status.ax = 0x0100;
    m_.interrupt(0x16, status);
    return !(status.flags & pc::FLAG_ZERO);
}

void DosConsole::flush_input() {
    pending_scan_ = -1;
    line_.clear();
    line_at_ = 0;
    for (;;) {
        pc::Regs status;
        status.ax = 0x0100;
        m_.interrupt(0x16, status);
        if (status.flags & pc::FLAG_ZERO) return;
        pc::Regs read;
        read.ax = 0x0000;
        m_.interrupt(0x16, read);
    }
}

std::string DosConsole::edit_line(size_t most, const std::function<void(uint8_t)>& echo) {
    std::string line;
    for (;;) {
        const int c = read_char(true);
        if (c == 0) {  // an extended key: its scan code follows, and DOS's line editing keys are not here
            read_char(true);
            continue;
        }
        if (c == '\r') {
            echo('\r');
            return line;
        }
        if (c == 0x08) {
            if (line.empty()) continue;
            line.pop_back();
            for (uint8_t e : {uint8_t(0x08), uint8_t(' '), uint8_t(0x08)}) echo(e);
            continue;
        }
        if (line.size() >= most) {  // full: DOS beeps and takes nothing but the Enter
            echo(0x07);
            continue;
        }
        line.push_back(char(c));
        echo(uint8_t(c));
    }
}

uint16_t DosConsole::read(uint16_t ds, uint16_t dx, uint16_t count, bool raw) {
    uint16_t n = 0;
    if (raw) {
        for (; n < count; ++n)
            m_.memory.write8(pc::linear(pc::far_ptr(ds, uint16_t(dx + n))), uint8_t(read_char(true)));
        return n;
    }
    if (line_at_ >= line_.size()) {
        // DOS's CON reads a line of up to 127 characters, echoed to the screen, then hands it out.
        line_ = edit_line(127, [this](uint8_t c) { out(c, Sink::Screen); });
        out('\n', Sink::Screen);
        line_ += "\r\n";
        line_at_ = 0;
    }
    for (; n < count && line_at_ < line_.size(); ++n, ++line_at_)
        m_.memory.write8(pc::linear(pc::far_ptr(ds, uint16_t(dx + n))), uint8_t(line_[line_at_]));
    return n;
}

}  // namespace emu
