// The second and the last phase of a run: every output opened, as a temporary file until the run
// is done, and at the end put in place, all of them or none.
#pragma once

#include <memory>
#include <string>

#include "emu/machine.h"
#include "host/audio/fanout.h"
#include "host/files/output_file.h"
#include "host/options.h"
#include "host/plot/plot_file.h"
#include "host/plot/recorder.h"
#include "host/screenshots.h"
#include "host/trace_file.h"

namespace host {

// The outputs, written as temporary files until the run is done.
struct RunOutputs {
    OutputFile screen_log, trace;
    std::unique_ptr<TraceFile> trace_lines;  // writes into `trace`
    PlotFile plot;
    Screenshots screenshots;  // --screenshot and the script's shots
    std::unique_ptr<AudioFanout> audio;
    std::string audio_status;  // the device in use or why there is none, for the host line
};

// False, with the message in `error`, when an output cannot be opened.
bool open_outputs(const Options& o, RunOutputs& out, std::string& error);

// Finishes every output and, only when all were written completely, puts them in place; on a
// failure none is, and each failure is one line on stderr.
bool put_outputs_in_place(RunOutputs& out, emu::Machine& machine, const PlotRecorder* recorder);

}  // namespace host
