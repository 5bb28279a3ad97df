// The text console's filter for redraws in place. A program that keeps a status block on screen puts
// the cursor back on the block's first row and writes its lines again, many times a second; on a
// screen that costs nothing, but a text console would print every pass. Once the program has placed
// the cursor itself, each line it writes is held until its line feed and written out only if it
// changed its row of the emulated screen (or scrolled the screen): the same text again writes
// nothing, a changed line is written once. Text before the first placement passes as it comes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "emu/bios/video.h"

namespace host {

class RedrawFilter {
  public:
    // The program writes `byte` (as `text`, which the filter passes on as it is, in whatever form
    // the console gives it); the BIOS has drawn every byte before it but not this one. What is to
    // be written out is appended to `out`.
    void byte(const emu::VideoBios& video, uint8_t byte, std::string_view text, std::string& out) {
        run(video, text, byte == '\n', out);
    }
    // The same for a run of bytes (as `text`) of which the BIOS has drawn none yet;
    // only the last of them may be a line feed (`line_fed`).
    void run(const emu::VideoBios& video, std::string_view text, bool line_fed, std::string& out);
    // The program waits or the run ends: a line held so far is written if it changed its row.
    void flush(const emu::VideoBios& video, std::string& out);

    static constexpr size_t ROW_BYTES = 2 * size_t(emu::SCREEN_COLS);

  private:
    void settle(const emu::VideoBios& video, std::string& out);
    void write_held_if_changed(const emu::VideoBios& video, std::string& out, bool scrolled);

    uint64_t placements_seen_ = 0;
    bool comparing_ = false;
    std::string held_;                    // the text of the line being written
    int held_row_ = -1;                   // its row, -1 when no line is held
    uint8_t row_before_[ROW_BYTES] = {};  // that row's cells before the line was written
    bool line_fed_ = false;               // its line feed has been written, not yet drawn
};

}  // namespace host
