// Standard output is one of a run's outputs: the program's console text, the help, the version. A
// closed standard output (`>&-`) would lose all of it, and let the first file the run opens take
// its descriptor, so that the console's text went into a trace; a full one (`> /dev/full`) loses
// it as it is written. Either ends the run with status 74, as any output that cannot be written.
#pragma once

#include <string>

namespace host {

// Puts /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that no file opened
// later takes one of them. False when standard output was closed.
bool hold_standard_streams();

// Flushes standard output, keeping the reason of its first failure (the stream keeps none, and
// drops what it could not write): what writes the console's text flushes it with this.
void flush_standard_output();
// Writes `text` to standard output and flushes it, keeping the reason of a failure as above.
void write_standard_output(const std::string& text);

// Flushes standard output; false with the reason when anything written to it was lost. A reason
// is told once: what could not be written is dropped with it. A pipe whose reader left is not a
// failure here (SIGPIPE's status tells it).
bool standard_output_written(std::string& why);

}  // namespace host
