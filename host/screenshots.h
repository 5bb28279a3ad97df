// The window's picture as PNG files: --screenshot=FILE.png when the run ends, however it ends, and
// the script's "shot FILE.png" lines at their machine times. Painted from the machine by the same
// code as the window (host/console/window_view.h), with or without a window, so virtual time gives
// the same pictures at every run. Each file is written beside its name and put in place when whole
// (host/files/output_file.h); the end's is opened before the run, so a path that cannot be written
// stops the run before it starts.
#pragma once

#include <memory>
#include <string>

#include "emu/machine.h"
#include "host/console/window_view.h"
#include "host/files/output_file.h"

namespace host {

class Screenshots {
  public:
    // The end's picture into `path`; false with why when it cannot be created.
    bool open_final(const std::string& path, std::string& why);
    // Where the meter and the host's hints come from.
    void show_run(RunView view) { view_ = std::move(view); }
    // A picture of now into `path`, put in place at once. The first failure is kept for error().
    void take(emu::Machine& m, const std::string& path);
    // The end's picture written (not yet in place); false with why.
    bool finish(emu::Machine& m, std::string& why);
    // And put in place.
    bool commit(std::string& why);
    const std::string& final_path() const { return final_.path(); }
    // The first shot that could not be written: "shot \"x.png\": why"; empty when none failed.
    const std::string& error() const { return error_; }

  private:
    bool write(emu::Machine& m, OutputFile& file, std::string& why);
    RunView view_;
    // Made at the first picture: its 1.4 MiB of pixels are all written when it is made, a fifth of
    // a run's resident memory, and most runs take no picture.
    std::unique_ptr<render::WindowPicture> picture_;
    OutputFile final_;
    std::string error_;
};

}  // namespace host
