#include "host/console/redraw_filter.h"

#include <cstring>

namespace host {

namespace {

// Rows are kept and compared as their cells in video memory: this runs for every line the program
// writes. A row counts as changed when its characters are.
bool row_is(const emu::VideoBios& video, int row, const uint8_t* cells) {
    const uint8_t* now = video.row_cells(row);
    if (std::memcmp(now, cells, RedrawFilter::ROW_BYTES) == 0) return true;
    for (size_t i = 0; i < RedrawFilter::ROW_BYTES; i += 2)  // the same characters in other colours
        if (now[i] != cells[i]) return false;
    return true;
}

}  // namespace

void RedrawFilter::write_held_if_changed(const emu::VideoBios& video, std::string& out, bool scrolled) {
    if (scrolled || !row_is(video, held_row_, row_before_)) out += held_;
    held_.clear();
}

// The line feed of the held line has been drawn by now: judge the line.
void RedrawFilter::settle(const emu::VideoBios& video, std::string& out) {
    if (!line_fed_) return;
    // A line feed on the last row scrolls the screen instead of moving down.
    write_held_if_changed(video, out, video.cursor_row() == held_row_);
    held_row_ = -1;
    line_fed_ = false;
}

void RedrawFilter::run(const emu::VideoBios& video, std::string_view text, bool line_fed, std::string& out) {
    settle(video, out);
    if (video.cursor_placements != placements_seen_) {
        placements_seen_ = video.cursor_placements;
        comparing_ = true;
        if (held_row_ >= 0) {  // a line left unfinished where the cursor was taken away
            write_held_if_changed(video, out, false);
            held_row_ = -1;
        }
    }
    if (!comparing_) {
        out += text;
        return;
    }
    if (held_row_ < 0) {
        held_row_ = video.cursor_row();
        std::memcpy(row_before_, video.row_cells(held_row_), ROW_BYTES);
    }
    held_ += text;
    if (line_fed) line_fed_ = true;
}

void RedrawFilter::flush(const emu::VideoBios& video, std::string& out) {
    settle(video, out);
    if (held_row_ < 0 || held_.empty()) return;
    // The rest of the line, if it comes, is judged against the row as it is now.
    write_held_if_changed(video, out, false);
    std::memcpy(row_before_, video.row_cells(held_row_), ROW_BYTES);
}

}  // namespace host
