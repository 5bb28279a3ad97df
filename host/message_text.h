// Text from the inputs (a file name, a script's line, an option's value) as it may appear in a
// message on standard error: a control byte would act on the terminal that shows the message (an
// ESC [2J clears it), so control characters, invalid UTF-8 and the characters that reorder a line
// are shown escaped, as C writes them: \t, \x1B, \xFF, \u202E. Printable UTF-8 stays as it is.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace host {

std::string printable(std::string_view text);

// "srnd: MESSAGE" and a newline on `to` (standard error), the message printable.
void print_message(const std::string& message, std::FILE* to = stderr);

}  // namespace host
