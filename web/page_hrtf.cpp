// The page's head-related impulse responses: host/listen/hrtf.h's Hrtf, read from the table that
// the native build made (web/head_table.h) instead of a SOFA file through libmysofa, which the page
// does not have. The native build links host/listen/hrtf.cpp; the page's build links this file.
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/listen/hrtf.h"
#include "host/listen/response_cache.h"
#include "web/head_table.h"

namespace host {

namespace {

bool read_table(const std::string& path, std::vector<std::vector<float>>& arrays, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) {
        error = "cannot read the head-related impulse responses \"" + path + "\"";
        return false;
    }
    if (!parse_cached_arrays(bytes.str(), web::head_table_key(), web::head_table_arrays(), arrays)) {
        error = "cannot read the head-related impulse responses \"" + path + "\": not the page's table";
        return false;
    }
    return true;
}

}  // namespace

Hrtf::~Hrtf() {
    close();
}

void Hrtf::close() {
    fd_ = -1;  // (the page keeps no file open)
}

bool Hrtf::load(const std::string& path, std::string& error) {
    return identify(path, error) && parse(error);
}

bool Hrtf::identify(const std::string& path, std::string& error) {
    path_ = path;
    identity_.clear();  // no cache in the page
    checked_ = false;
    if (!std::ifstream(path, std::ios::binary)) {
        error = "cannot read the head-related impulse responses \"" + path + "\"";
        return false;
    }
    return true;
}

bool Hrtf::parse(std::string& error) const {
    if (checked_) return true;
    std::vector<std::vector<float>> arrays;
    if (!read_table(path_, arrays, error)) return false;
    checked_ = true;
    return true;
}

bool Hrtf::responses(uint32_t rate_hz, const std::vector<double>& azimuths_deg,
                     std::vector<EarResponses>& out, std::string& error) const {
    std::vector<std::vector<float>> arrays;
    if (!read_table(path_, arrays, error)) return false;
    checked_ = true;
    const std::vector<double> table_azimuths = web::head_table_azimuths();
    const size_t rate = web::nearest_table_rate(rate_hz);
    out.clear();
    for (double azimuth : azimuths_deg) {
        size_t a = 0;
        while (a < table_azimuths.size() && table_azimuths[a] != azimuth) ++a;
        if (a == table_azimuths.size()) {
            error = "the page's head-related impulse responses have no direction " + std::to_string(azimuth);
            return false;
        }
        const size_t at = 2 * (rate * table_azimuths.size() + a);
        out.push_back({arrays[at], arrays[at + 1]});
    }
    return true;
}

}  // namespace host
