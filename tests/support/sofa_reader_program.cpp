// The test binary is not srnd and cannot be the SOFA reader: the built srnd is, for every test that
// reads a SOFA file in this process.
#include "host/listen/sofa_guard.h"

namespace {
[[maybe_unused]] const bool reader_named = (host::set_sofa_reader_program(SRND_BINARY), true);
}  // namespace
