// printf for the C runtime of both builds (pc/runtime.cpp), so that both write the same bytes in
// the same pieces: %d %i %u %x %X %c %s %% with the flags - 0 + and space, a width
// and a precision (numbers or *), and the length h or l. The text goes to standard output as a
// text-mode stream (each line end as CR LF), staged at `stdout_buffer` (runtime_data::STDOUT_BUFFER
// of the data block, as the build reaches it) and written with DOS 40h a buffer at a time. Returns
// the count of characters formatted.
#pragma once

#include <stdarg.h>

namespace pc {

int print_to_stdout(unsigned char* stdout_buffer, const char* pattern, va_list args);

}  // namespace pc
