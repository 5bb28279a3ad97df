#include "host/console/terminal_keys.h"

#include <cstdlib>

namespace host {

namespace {
constexpr size_t LONGEST_SEQUENCE = 16;
}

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
    if (sequence_ == "\x1b") press({bios_key::ESC});
    sequence_.clear();
    utf8_left_ = 0;
}

void TerminalKeyDecoder::finish_sequence(uint8_t final_byte) {
    const std::string params = sequence_.substr(2);
    const bool linux_function_key = sequence_ == "\x1b[[";
    sequence_.clear();
    if (linux_function_key) {
        if (final_byte >= 'A' && final_byte <= 'E') press(function_key(final_byte - 'A' + 1));
        return;
    }
    switch (final_byte) {
        case 'A':
            press({bios_key::UP});
            return;
        case 'B':
            press({bios_key::DOWN});
            return;
        case 'C':
            press({bios_key::RIGHT});
            return;
        case 'D':
            press({bios_key::LEFT});
            return;
        case 'H':
            press({bios_key::HOME});
            return;
        case 'F':
            press({bios_key::END});
            return;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            press(function_key(final_byte - 'P' + 1));
            return;
        case '~':
            break;
        default:
            return;
    }
    switch (std::atoi(params.c_str())) {  // the first parameter; a modifier after ';' is ignored
        case 1:
        case 7:
            press({bios_key::HOME});
            return;
        case 2:
            press({bios_key::INS});
            return;
        case 3:
            press({bios_key::DEL});
            return;
        case 4:
        case 8:
            press({bios_key::END});
            return;
        case 5:
            press({bios_key::PGUP});
            return;
        case 6:
            press({bios_key::PGDN});
            return;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            press(function_key(std::atoi(params.c_str()) - 10));
            return;
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            press(function_key(std::atoi(params.c_str()) - 11));
            return;
        case 23:
            press(function_key(11));
            return;
        case 24:
            press(function_key(12));
            return;
        default:
            return;
    }
}

}  // namespace host
