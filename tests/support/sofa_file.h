// Small SOFA files (SimpleFreeFieldHRIR, written with netCDF as the SOFA tools write them) for the
// tests: a set of measured directions around the head whose every value a test can set, so that a
// rate, a delay, a size or a sample out of bounds can be tried one at a time.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace test {

struct SofaSet {
    double rate_hz = 48000;
    unsigned taps = 64;
    // Directions on the horizontal plane, degrees counter-clockwise from ahead (SOFA's azimuth).
    std::vector<double> azimuths_deg = {0, 30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330};
    double distance_m = 1.2;
    // Data.Delay, in samples: one per ear for all directions.
    double delay_left = 0, delay_right = 0;
    // The responses: an impulse at tap 4 for each ear, louder toward its side, unless given.
    std::function<double(unsigned measurement, unsigned ear, unsigned tap)> sample;
    // Set to change one source position's value (measurement, coordinate 0-2) after the rest.
    std::function<void(std::vector<double>& positions)> change_positions;
};

// Writes `set` to `path`; "" when it was written, else why not.
std::string write_sofa(const std::string& path, const SofaSet& set);

}  // namespace test
