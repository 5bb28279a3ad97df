/*
 * Defines the head table's layout: directions, key and array count all come from the same rate and
 * azimuth lists, so they change together.
 */
#include "web/head_table.h"

#include <cmath>
#include <cstdio>
#include <iterator>

#include "host/listen/binaural.h"

namespace web {

std::vector<double> head_table_azimuths() {
    using host::BinauralRenderer;
    return {-BinauralRenderer::FRONT_DEG, 0, BinauralRenderer::FRONT_DEG, -BinauralRenderer::SURROUND_DEG,
            BinauralRenderer::SURROUND_DEG};
}

std::string head_table_key() {
    std::string key = "srnd page head responses 1\nrates";
    for (uint32_t rate : HEAD_TABLE_RATES_HZ) key += " " + std::to_string(rate);
    key += "\nazimuths";
    for (double a : head_table_azimuths()) {
        char text[32];
        // Seventeen significant digits tell any two different doubles apart.
        std::snprintf(text, sizeof text, " %.17g", a);
        key += text;
    }
    return key + "\n";
}

size_t head_table_arrays() {
    return std::size(HEAD_TABLE_RATES_HZ) * head_table_azimuths().size() * 2;
}

size_t nearest_table_rate(uint32_t rate_hz) {
    size_t best = 0;
    double best_distance = INFINITY;
    for (size_t i = 0; i < std::size(HEAD_TABLE_RATES_HZ); ++i) {
        // The logarithm compares ratios: 13400 Hz picks 16000 (0.177 away) over 11048 (0.193),
        // though 11048 is nearer in hertz. A rate of 0 is infinitely far from them all, which
        // leaves index 0.
        const double distance = std::fabs(std::log(double(HEAD_TABLE_RATES_HZ[i]) / double(rate_hz)));
        if (distance < best_distance) best = i, best_distance = distance;
    }
    return best;
}

}  // namespace web
