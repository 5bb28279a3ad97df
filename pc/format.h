// printf's formatting, for the C runtime of both builds (emu/pc_seam.cpp, pc16/runtime.cpp), so
// that both write the same bytes: %d %i %u %x %X %c %s %% with the flags - 0 + and space, a width
// and a precision (numbers or *), and the length h or l. Each character goes to `put`; the count of
// characters is returned.
#pragma once

#include <stdarg.h>

namespace pc {

using PutChar = void (*)(void* context, char c);
int format(PutChar put, void* context, const char* pattern, va_list args);

// printf itself: the formatted text, each line end as CR LF (standard output is a text-mode
// stream), staged at `stdout_buffer` (runtime_data::STDOUT_BUFFER of the data block, as this build
// reaches it) and written to standard output with DOS 40h a buffer at a time. Returns the count of
// characters formatted.
int print_to_stdout(unsigned char* stdout_buffer, const char* pattern, va_list args);

}  // namespace pc
