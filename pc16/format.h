// printf's formatting, for the 16-bit runtime: %d %i %u %x %X %c %s %% with the flags - 0 + and
// space, a width and a precision (numbers or *), and the length h or l. Each character goes to
// `put`; the count of characters is returned.
#pragma once

#include <stdarg.h>

namespace pc16 {

using PutChar = void (*)(void* context, char c);
int format(PutChar put, void* context, const char* pattern, va_list args);

}  // namespace pc16
