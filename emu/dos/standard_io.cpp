#include "emu/dos/standard_io.h"

#include <cstdio>

#include "emu/dos/far_bytes.h"
#include "emu/memory_map.h"

namespace emu {

namespace {
constexpr uint16_t STANDARD_INPUT = 0, STANDARD_OUTPUT = 1;
// A byte of DOS's own data through which a single character is written to a handle.
constexpr uint16_t CHARACTER_BYTE = 0x0002;
constexpr uint8_t END_OF_FILE = 0x1A;  // what a character read gives once a file on standard input ends
}  // namespace

int StandardIo::input(bool wait, bool check_break) {
    if (files_.kind_of(STANDARD_INPUT) == DosFiles::Kind::Con) return console_.read_char(wait, check_break);
    uint8_t byte = 0;
    return files_.read_byte(STANDARD_INPUT, byte) ? byte : END_OF_FILE;
}

void StandardIo::output(uint8_t ch) {
    m_.memory.write8((uint32_t(layout::DOS_SEG) << 4) + CHARACTER_BYTE, ch);
    uint16_t error = 0;
    files_.write_handle(STANDARD_OUTPUT, layout::DOS_SEG, CHARACTER_BYTE, 1, error);
}

void StandardIo::read_with_echo(pc::Regs& r) {
    const int c = input(true, true);
    // The echo goes to the screen, wherever standard output leads (as DOSBox has it).
    console_.out(uint8_t(c), DosConsole::Sink::Screen);
    r.ax = uint16_t((r.ax & 0xFF00) | uint8_t(c));
}

void StandardIo::put_char(pc::Regs& r) {
    output(pc::low_byte(r.dx));
    r.ax = uint16_t((r.ax & 0xFF00) | pc::low_byte(r.dx));
}

void StandardIo::direct_io(pc::Regs& r) {
    if (pc::low_byte(r.dx) != 0xFF) {
        output(pc::low_byte(r.dx));
        r.ax = uint16_t((r.ax & 0xFF00) | pc::low_byte(r.dx));
        return;
    }
    const int c = files_.kind_of(STANDARD_INPUT) == DosFiles::Kind::Con ? console_.read_char(false, false)
                                                                        : input(false, false);
    if (c < 0) {
        r.flags |= pc::FLAG_ZERO;
        r.ax &= 0xFF00;
    } else {
        r.flags &= uint16_t(~pc::FLAG_ZERO);
        r.ax = uint16_t((r.ax & 0xFF00) | c);
    }
}

void StandardIo::read_raw(pc::Regs& r) {
    r.ax = uint16_t((r.ax & 0xFF00) | uint8_t(input(true, false)));
}

void StandardIo::read_no_echo(pc::Regs& r) {
    r.ax = uint16_t((r.ax & 0xFF00) | uint8_t(input(true, true)));
}

void StandardIo::write_string(pc::Regs& r) {
    console_.break_check_loop();
    // DOS writes up to the '$', its offset wrapping within the segment: a segment without one
    // would be written for ever, and is a fault here.
    uint32_t length = 0;
    while (length < 0x10000 && m_.memory.read8(pc::linear(pc::far_ptr(r.ds, uint16_t(r.dx + length)))) != '$')
        ++length;
    if (length == 0x10000) {
        char msg[128];
        std::snprintf(
            msg, sizeof msg,
            "INT 21h function 09h: the string at %04X:%04X has no '$' in its segment, which DOS would "
            "write for ever",
            r.ds, r.dx);
        m_.fault(msg);
    }
    uint16_t error = 0;
    files_.write_handle(STANDARD_OUTPUT, r.ds, r.dx, uint16_t(length), error);
}

void StandardIo::read_line(pc::Regs& r) {
    const uint32_t buffer = pc::linear(pc::far_ptr(r.ds, r.dx));
    const uint8_t room = m_.memory.read8(buffer);  // the Enter's place included
    if (room == 0) return;
    std::string line;
    if (files_.kind_of(STANDARD_INPUT) == DosFiles::Kind::Con) {
        line = console_.edit_line(size_t(room - 1), [this](uint8_t c) { output(c); });
    } else {
        for (int c = input(true, true); c != '\r' && c != END_OF_FILE; c = input(true, true))
            if (line.size() + 1 < room) line.push_back(char(c));
    }
    line.push_back('\r');
    m_.memory.write8(pc::linear(pc::far_ptr(r.ds, uint16_t(r.dx + 1))), uint8_t(line.size() - 1));
    copy_to_far(m_.memory, r.ds, uint16_t(r.dx + 2), reinterpret_cast<const uint8_t*>(line.data()),
                line.size());
}

void StandardIo::input_status(pc::Regs& r) {
    const bool waiting =
        files_.kind_of(STANDARD_INPUT) == DosFiles::Kind::Con ? console_.key_waiting() : true;
    r.ax = uint16_t((r.ax & 0xFF00) | (waiting ? 0xFF : 0x00));
    // Only a poll that finds nothing waits for input: a program may well ask twice about a key it
    // then reads.
    if (!waiting) m_.poll(poll_id::KEYBOARD_STATUS, 0, PollKind::Input);
}

void StandardIo::flush_then(pc::Regs& r) {
    if (files_.kind_of(STANDARD_INPUT) == DosFiles::Kind::Con) console_.flush_input();
    switch (pc::low_byte(r.ax)) {
        case 0x01:
            read_with_echo(r);
            break;
        case 0x06:
            direct_io(r);
            break;
        case 0x07:
            read_raw(r);
            break;
        case 0x08:
            read_no_echo(r);
            break;
        case 0x0A:
            read_line(r);
            break;
        default:
            r.ax &= 0xFF00;
            break;
    }
}

}  // namespace emu
