/*
 * Converts a window's mean square to dB; zero skips the logarithm and gives the floor.
 */
#include "host/plot/series.h"

#include <algorithm>
#include <cmath>

namespace host {

double level_db(const LevelWindow& w, Speaker s) {
    const double ms = w.mean_square[size_t(s)];
    return ms > 0 ? std::max(PLOT_FLOOR_DB, 10 * std::log10(ms)) : PLOT_FLOOR_DB;
}

}  // namespace host
