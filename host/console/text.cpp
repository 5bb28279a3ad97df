#include "host/console/text.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "emu/bios/bios.h"
#include "emu/dos/dos.h"
#include "host/console/cp437.h"
#include "host/console/terminal.h"
#include "host/console/wall_clock.h"
#include "host/files/standard_output.h"

namespace host {

namespace {

constexpr size_t WRITE_AT_BYTES = 4096;
constexpr int ESCAPE_WAIT_MS = 25;  // a lone ESC is the Esc key when nothing follows this soon

struct termios saved_termios;

void restore_termios() {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_termios);
}

// Whether append_console_byte writes `byte` in text mode as the byte itself.
bool is_own_host_form(uint8_t byte) {
    return (byte >= 0x20 && byte < 0x7F) || byte == '\n' || byte == '\r' || byte == '\b';
}

// Whether all eight bytes of `w` are printable ASCII (20h-7Eh): bit 7 clear in each, and adding
// 60h to each sets it (20h and up) while adding 01h does not (below 7Fh); no sum carries into the
// next byte.
bool all_printable(uint64_t w) {
    constexpr uint64_t ONES = 0x0101010101010101u, HIGH = 0x8080808080808080u;
    return (w & HIGH) == 0 && ((w + 0x60 * ONES) & HIGH) == HIGH && ((w + ONES) & HIGH) == 0;
}

}  // namespace

// Eight bytes at a time while they are printable, which is most of what a program writes.
size_t own_host_form_prefix(const uint8_t* bytes, size_t count) {
    size_t n = 0;
    for (; n + 8 <= count; n += 8) {
        uint64_t w;
        std::memcpy(&w, bytes + n, 8);
        if (!all_printable(w)) break;
    }
    while (n < count && is_own_host_form(bytes[n])) ++n;
    return n;
}

void append_console_byte(std::string& out, uint8_t byte, ConsoleMode mode, bool to_terminal) {
    if (mode == ConsoleMode::Cp437 && !to_terminal) {
        out += char(byte);
        return;
    }
    if (byte == '\n' || byte == '\r' || byte == '\b') {
        out += char(byte);
        return;
    }
    if (byte == 0x07) return;
    const bool control = byte < 0x20 || byte == 0x7F;
    if (mode == ConsoleMode::Cp437 && !control && !(byte >= 0x80 && byte < 0xA0)) {
        out += char(byte);
        return;
    }
    if (byte >= 0x20 && byte < 0x7F)
        out += char(byte);
    else
        append_utf8(out, cp437_to_unicode(byte));
}

TextConsole::TextConsole(ConsoleMode mode, bool read_keys)
    : mode_(mode), read_keys_(read_keys), to_terminal_(isatty(STDOUT_FILENO) == 1) {}

TextConsole::~TextConsole() {
    write_out();
    if (raw_input_) restore_terminal();
}

void TextConsole::attach(emu::Machine& m) {
    m.dos().console().on_console_run = [this, &m](const uint8_t* bytes, size_t count) {
        if (mode_ == ConsoleMode::Text) {
            // The filter judges the program's own bytes (each becomes its host form alone), so
            // what it holds back, a redrawn line as it was, is never converted.
            const std::string_view text(reinterpret_cast<const char*>(bytes), count);
            redraws_.run(m.bios().video(), text, count > 0 && bytes[count - 1] == '\n', filtered_);
            pass_filtered();
        } else {
            for (size_t i = 0; i < count; ++i) append_console_byte(pending_, bytes[i], mode_, to_terminal_);
        }
        if (pending_.size() >= WRITE_AT_BYTES) write_out();
    };
    // Standard output redirected, what the program writes to the screen only (CON through another
    // handle than its standard output, and the echo of what it reads) goes where a person sees it,
    // as the screen does on a PC while standard output goes to a file.
    if (!to_terminal_)
        m.dos().console().on_screen_run = [this](const uint8_t* bytes, size_t count) {
            std::string text;
            const bool err_terminal = isatty(STDERR_FILENO) == 1;
            for (size_t i = 0; i < count; ++i) append_console_byte(text, bytes[i], mode_, err_terminal);
            std::fwrite(text.data(), 1, text.size(), stderr);
        };
    if (read_keys_ && isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &saved_termios) == 0) {
        // Keys one at a time, no echo, and Ctrl-C, Ctrl-\ and Ctrl-Z as keys for the program.
        struct termios raw = saved_termios;
        raw.c_lflag &= tcflag_t(~(ICANON | ECHO | ISIG | IEXTEN));
        raw.c_iflag &= tcflag_t(~(IXON | ICRNL | INLCR));
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        set_terminal_restore(restore_termios);
        raw_input_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) == 0;
        if (!raw_input_) set_terminal_restore(nullptr);
    }
}

void TextConsole::pass_filtered() {
    if (filtered_.empty()) return;
    // Printable ASCII and the line control are their own host form: the common text is handed on
    // as it is.
    const auto* bytes = reinterpret_cast<const uint8_t*>(filtered_.data());
    const size_t plain = own_host_form_prefix(bytes, filtered_.size());
    pending_.append(filtered_, 0, plain);
    for (size_t i = plain; i < filtered_.size(); ++i)
        append_console_byte(pending_, bytes[i], mode_, to_terminal_);
    filtered_.clear();
}

void TextConsole::write_out() {
    if (pending_.empty()) return;
    std::fwrite(pending_.data(), 1, pending_.size(), stdout);
    flush_standard_output();
    pending_.clear();
}

void TextConsole::refresh(emu::Machine&) {
    if (pending_.empty()) return;  // nothing to write: no need to read the clock
    const int64_t now = wall_ns();
    if (now - last_refresh_wall_ns_ < REFRESH_NS) return;
    last_refresh_wall_ns_ = now;
    write_out();
}

void TextConsole::pump(emu::Machine& m, emu::TimeNs max_wait_ns) {
    // What the program wrote is seen before it waits.
    redraws_.flush(m.bios().video(), filtered_);
    pass_filtered();
    write_out();
    if (!raw_input_ || keyboard_hung_up()) {
        if (max_wait_ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(max_wait_ns));
        return;
    }
    const KeyboardLook look = look_at_keyboard(max_wait_ns);
    if (look == KeyboardLook::HungUp) note_keyboard_hung_up();
    if (look != KeyboardLook::Keys) return;
    for (;;) {
        uint8_t bytes[256];
        const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
        if (n <= 0) {
            // Raw, a terminal that said it has keys reads empty (or fails) only once it is gone.
            note_keyboard_hung_up();
            return;
        }
        for (ssize_t i = 0; i < n; ++i) decoder_.feed(bytes[i]);
        if (!decoder_.pending()) break;
        if (look_at_keyboard(emu::TimeNs(ESCAPE_WAIT_MS) * 1'000'000) != KeyboardLook::Keys) {
            decoder_.timeout();
            break;
        }
    }
    for (const HostKey& key : decoder_.take()) {
        if (key.kind == HostKey::Kind::Quit) throw emu::HostQuit{QUIT_KEY_STATUS};
        m.keyboard().press(key.key);
    }
}

void TextConsole::finish(emu::Machine& m) {
    redraws_.flush(m.bios().video(), filtered_);
    pass_filtered();
    write_out();
    if (raw_input_) {
        restore_terminal();
        raw_input_ = false;
    }
}

}  // namespace host
