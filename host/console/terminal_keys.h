// Keys from a terminal's byte stream (the text consoles read standard input raw): UTF-8 characters,
// control codes and the escape sequences that xterm-like terminals and the Linux console send for
// arrows, Home/End, Ins/Del, PgUp/PgDn and F1-F12 (modifiers are ignored). A lone ESC is the Esc key
// once nothing has followed it for a moment (see timeout()).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/console/keys.h"

namespace host {

class TerminalKeyDecoder {
  public:
    void feed(uint8_t byte);
    // Nothing more came: a pending ESC is the Esc key; an unfinished sequence is dropped.
    void timeout();
    // An escape sequence or a UTF-8 character is half read.
    bool pending() const { return !sequence_.empty() || utf8_left_ > 0; }
    std::vector<HostKey> take() { return std::move(keys_); }

  private:
    void finish_sequence(uint8_t final_byte);
    void press(emu::Keystroke key) { keys_.push_back({HostKey::Kind::Press, key}); }
    std::string sequence_;  // from the ESC on
    char32_t utf8_value_ = 0;
    int utf8_left_ = 0;
    char32_t utf8_least_ = 0;  // the least value a sequence of its length may encode
    std::vector<HostKey> keys_;
};

}  // namespace host
