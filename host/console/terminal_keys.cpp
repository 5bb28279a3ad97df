#include "host/console/terminal_keys.h"

#include <cstdlib>
#include <optional>

namespace host {

namespace {

constexpr size_t LONGEST_SEQUENCE = 16;

// ESC [ or ESC O and a letter: the arrows, Home, End and F1-F4.
std::optional<emu::Keystroke> key_of_final_byte(uint8_t final_byte) {
    if (final_byte >= 'P' && final_byte <= 'S') return function_key(final_byte - 'P' + 1);
    constexpr struct {
        uint8_t final_byte;
        uint16_t key;
    } CURSOR_KEYS[] = {{'A', bios_key::UP},   {'B', bios_key::DOWN}, {'C', bios_key::RIGHT},
                       {'D', bios_key::LEFT}, {'H', bios_key::HOME}, {'F', bios_key::END}};
    for (const auto& k : CURSOR_KEYS)
        if (k.final_byte == final_byte) return emu::Keystroke{k.key};
    return std::nullopt;
}

// ESC [ n ~: the editing keys (xterm's and the Linux console's numbers) and F1-F12, whose numbers
// leave gaps at 16 and 22.
std::optional<emu::Keystroke> key_of_number(int n) {
    if (n >= 11 && n <= 15) return function_key(n - 10);
    if (n >= 17 && n <= 21) return function_key(n - 11);
    if (n == 23 || n == 24) return function_key(n - 12);
    constexpr struct {
        int number;
        uint16_t key;
    } EDITING_KEYS[] = {{1, bios_key::HOME}, {2, bios_key::INS},  {3, bios_key::DEL},  {4, bios_key::END},
                        {5, bios_key::PGUP}, {6, bios_key::PGDN}, {7, bios_key::HOME}, {8, bios_key::END}};
    for (const auto& k : EDITING_KEYS)
        if (k.number == n) return emu::Keystroke{k.key};
    return std::nullopt;
}

}  // namespace

void TerminalKeyDecoder::feed(uint8_t byte) {
    if (!sequence_.empty()) {
        if (sequence_.size() == 1) {
            if (byte == '[' || byte == 'O') {
                sequence_ += char(byte);
                return;
            }
            // ESC and something else (ESC ESC, Alt and a key): the Esc key, then the byte on its own.
            sequence_.clear();
            press({bios_key::ESC});
            feed(byte);
            return;
        }
        const bool linux_function_key = sequence_ == "\x1b[[";  // ESC [ [ A..E: F1-F5
        if (sequence_ == "\x1b[" && byte == '[') {
            sequence_ += char(byte);
            return;
        }
        if (sequence_[1] == 'O' || linux_function_key || (byte >= 0x40 && byte <= 0x7E)) {
            finish_sequence(byte);
            return;
        }
        sequence_ += char(byte);
        if (sequence_.size() > LONGEST_SEQUENCE || byte < 0x20) sequence_.clear();
        return;
    }
    if (utf8_left_ > 0) {
        if ((byte & 0xC0) != 0x80) {  // broken character: drop it, read the byte afresh
            utf8_left_ = 0;
            feed(byte);
            return;
        }
        utf8_value_ = (utf8_value_ << 6) | (byte & 0x3F);
        if (--utf8_left_ == 0) {
            // An overlong form (C0 9D for Ctrl-]), a surrogate or what lies past U+10FFFF is no
            // character: a control key cannot come in by a longer road than its own byte.
            if (utf8_value_ < utf8_least_ || (utf8_value_ >= 0xD800 && utf8_value_ <= 0xDFFF) ||
                utf8_value_ > 0x10FFFF)
                return;
            const HostKey key = host_key_from_char(utf8_value_);
            if (key.kind != HostKey::Kind::None) keys_.push_back(key);
        }
        return;
    }
    if (byte == 0x1B) {
        sequence_.assign(1, '\x1b');
        return;
    }
    if (byte >= 0xC0 && byte < 0xF8) {
        utf8_left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
        utf8_value_ = byte & (0x3F >> utf8_left_);
        utf8_least_ = utf8_left_ == 3 ? 0x10000 : utf8_left_ == 2 ? 0x800 : 0x80;
        return;
    }
    if (byte >= 0x80) return;
    const HostKey key = host_key_from_char(byte);
    if (key.kind != HostKey::Kind::None) keys_.push_back(key);
}

void TerminalKeyDecoder::timeout() {
    // Only a bare ESC becomes a key; a longer unfinished sequence or character is discarded.
    if (sequence_ == "\x1b") press({bios_key::ESC});
    sequence_.clear();
    utf8_left_ = 0;
}

void TerminalKeyDecoder::finish_sequence(uint8_t final_byte) {
    const std::string params = sequence_.substr(2);
    const bool linux_function_key = sequence_ == "\x1b[[";
    sequence_.clear();
    std::optional<emu::Keystroke> key;
    if (linux_function_key) {
        if (final_byte >= 'A' && final_byte <= 'E') key = function_key(final_byte - 'A' + 1);
    } else if (final_byte == '~') {
        key =
            key_of_number(std::atoi(params.c_str()));  // the first parameter; a modifier after ';' is ignored
    } else {
        key = key_of_final_byte(final_byte);
    }
    if (key) press(*key);
}

}  // namespace host
