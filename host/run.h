// One run of srnd: the command line, the machine built from the options, the program run on it, and
// the way it ended as the exit status:
//   the program's own status     it ended through DOS
//   130                          it ended by the console break (Ctrl-C / Ctrl-Break), or Ctrl-] quit
//   124                          --timeout reached before it ended
//   125                          a machine fault, or a wait that can never end
//   2                            bad host options, a bad script line, a file that cannot be opened,
//                                an output that is an input or another output
//   70                           an internal error, out of memory included
//   74                           an output could not be written completely (a full disk, say)
//   128+N                        stopped by signal N (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE)
#pragma once

#include <cstdio>
#include <functional>

#include "host/options.h"

namespace host {

constexpr int STATUS_BAD_INPUT = 2;
constexpr int STATUS_INTERNAL_ERROR = 70;  // as sysexits.h's EX_SOFTWARE
constexpr int STATUS_OUTPUT_FAILED = 74;   // as sysexits.h's EX_IOERR
constexpr int STATUS_TIMEOUT = 124;
constexpr int STATUS_FAULT = 125;
constexpr int STATUS_BREAK = 130;

// The whole of srnd: parses argv, runs, returns the exit status.
int srnd_main(int argc, char** argv);
// Runs the program with good options.
int run(const Options& options);

// Runs `body` and returns its status; whatever it throws becomes one line on `messages` ("srnd: out
// of memory", "srnd: internal error: WHAT") and STATUS_INTERNAL_ERROR, so that no exception ends
// the process uncaught. srnd_main and run() run everything inside it.
int report_exceptions(const std::function<int()>& body, std::FILE* messages = stderr);

}  // namespace host
