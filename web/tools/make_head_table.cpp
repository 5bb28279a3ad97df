// Writes the page's table of head-related impulse responses (web/head_table.h) from a SOFA file,
// read as a run of srnd reads one: make_head_table OUT [SOFA]. Run by ./build.sh web.
#include <cstdio>
#include <fstream>

#include "host/listen/hrtf.h"
#include "host/listen/response_cache.h"
#include "host/listen/sofa_guard.h"
#include "web/head_table.h"

// Returns 2 for wrong usage, 1 when reading or writing fails, and 0 once the table is flushed.
int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_head_table OUT [SOFA]\n");
        return 2;
    }
    host::set_sofa_reader_program(SRND_BINARY);
    host::Hrtf hrtf;
    std::string error;
    if (!hrtf.load(argc == 3 ? argv[2] : host::Hrtf::DEFAULT_PATH, error)) {
        std::fprintf(stderr, "make_head_table: %s\n", error.c_str());
        return 1;
    }
    std::vector<host::EarResponses> all;
    for (uint32_t rate : web::HEAD_TABLE_RATES_HZ) {
        std::vector<host::EarResponses> at_rate;
        if (!hrtf.responses(rate, web::head_table_azimuths(), at_rate, error)) {
            std::fprintf(stderr, "make_head_table: %s\n", error.c_str());
            return 1;
        }
        // Rates outside, directions inside: the page finds a pair at 2 * (rate * directions +
        // direction). With five directions, rate 1 and direction 2 give arrays 14 and 15.
        all.insert(all.end(), at_rate.begin(), at_rate.end());
    }
    std::vector<const std::vector<float>*> arrays;
    // Left before right, as the page reads them. The pointers go into all, so they are taken only
    // after it has stopped growing.
    for (const host::EarResponses& r : all) arrays.push_back(&r.left), arrays.push_back(&r.right);
    const std::string bytes = host::cached_arrays_bytes(web::head_table_key(), arrays);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // A failed open or write leaves the stream in a failed state, so this one check catches those
    // too.
    if (bytes.empty() || !out.flush()) {
        std::fprintf(stderr, "make_head_table: cannot write \"%s\"\n", argv[1]);
        return 1;
    }
    return 0;
}
