// The first phase of a run: every input read and every file checked before any output is opened,
// so that a refused run leaves every file as it was.
#pragma once

#include <string>

#include "emu/cpu/program_image.h"
#include "host/audio/line_in.h"
#include "host/options.h"
#include "host/script.h"

namespace host {

// What the run reads before any output is opened, so that a refused run leaves every file as it was.
struct RunInputs {
    Script script;
    emu::ProgramImage exec_image;  // --exec: the DOS program to run on the processor core
    std::string exec_tail;         // its command tail
    LineInFile line_in;
};

// False, with the message in `error`, when an input cannot be read or a file is named twice.
bool read_inputs(const Options& o, RunInputs& in, std::string& error);

}  // namespace host
