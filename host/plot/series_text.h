// The series behind a picture as text, for a reader who wants the numbers (--plot=FILE.txt). One
// record a line, fields separated by one space, T and D in whole microseconds of machine time:
//   title TEXT                       the picture's title line
//   sample NAME | rate HZ | decoder active|passive
//   level T D L C R S               a window of the receiver's feeds: start, length, and each feed's
//                                   mean square in dB relative to full scale (-inf for silence)
//   mixer T LEVEL PATH INPUT        a call of the driver's mixer-level entry (PATH in hex: 40 play only)
//   step T SOURCE LEFT RIGHT PATH   the step line: the followed source's levels and right path
//   key T NAME | joy T LABEL        a key pressed, a joystick moved
//   end T                           the end of the run
#pragma once

#include <string>

#include "host/plot/series.h"

namespace host {

std::string series_text(const RunSeries& series);

}  // namespace host
