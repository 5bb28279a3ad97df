// The DOS console as the program reads it: the input status and a character without echo, both of
// which honour the console break while it is in force.
#pragma once

#include <cstdint>

// DOS 0Bh: whether a key waits, without reading it.
bool app_console_key_waiting();
// DOS 08h: the next character, waiting for one (an extended key comes as 0, then its scan code).
uint8_t app_console_read_char();
