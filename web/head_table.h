// The head-related impulse responses the page's headphones use, made when the page is built: the
// native build reads the measured set (libmysofa's default SOFA file) for the virtual speakers'
// directions at each rate of HEAD_TABLE_RATES_HZ, and writes them as one file in the response
// cache's format (host/listen/response_cache.h: a key compared whole, a checksum, finite samples
// only). The page has no libmysofa; its Hrtf (page_hrtf.cpp) reads this file instead, taking the
// table's rate nearest to the card's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace web {

// The usual rates; 11048 Hz is the card's for the default 11025 (1193180 Hz over 108, as its rate
// timer makes it). A rate in between takes the nearest: a few percent off shifts the responses'
// detail by as much, which the ear hardly tells.
constexpr uint32_t HEAD_TABLE_RATES_HZ[] = {8000, 11048, 16000, 22050, 32000, 44100, 48000};

// The directions BinauralRenderer asks for, in its order.
std::vector<double> head_table_azimuths();

// The key the table's file is stored under: what it holds and in what order.
std::string head_table_key();

// How many arrays the file holds: for each rate, for each azimuth, the left then the right ear.
size_t head_table_arrays();

// The index of the table's rate nearest to `rate_hz` (by ratio).
size_t nearest_table_rate(uint32_t rate_hz);

}  // namespace web
