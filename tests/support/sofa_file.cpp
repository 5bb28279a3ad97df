/*
 * Builds a netCDF-4 file with a set of impulse responses for two ears, from the values in a
 * SofaSet. write_sofa creates the file, defines the global attributes, the dimensions and the
 * variables with their attributes, and then writes the values and closes it. One Calls object goes
 * through these steps and keeps the first failure, whose text is returned; only a failed create
 * ends the work early.
 */
#include "support/sofa_file.h"

#include <netcdf.h>

#include <cmath>
#include <cstring>

namespace test {

namespace {

constexpr double PI = 3.14159265358979323846;

// The first failure of a series of netCDF calls, kept with what was being done.
class Calls {
  public:
    // True only while no call of the series has failed: after one failure, a later success still
    // gives false and the first message stays.
    bool ok(int status, const char* what) {
        if (status != NC_NOERR && error.empty()) error = std::string(what) + ": " + nc_strerror(status);
        return error.empty();
    }
    std::string error;
};

void text_attribute(Calls& calls, int file, int var, const char* name, const char* value) {
    calls.ok(nc_put_att_text(file, var, name, std::strlen(value), value), name);
}

}  // namespace

std::string write_sofa(const std::string& path, const SofaSet& set) {
    Calls calls;
    int file = -1;
    if (!calls.ok(nc_create(path.c_str(), NC_CLOBBER | NC_NETCDF4, &file), "create")) return calls.error;
    const std::pair<const char*, const char*> globals[] = {
        {"Conventions", "SOFA"},
        {"Version", "1.0"},
        {"SOFAConventions", "SimpleFreeFieldHRIR"},
        {"SOFAConventionsVersion", "1.0"},
        {"APIName", "srnd tests"},
        {"APIVersion", "1.0.0"},
        {"DataType", "FIR"},
        {"RoomType", "free field"},
        {"Title", "a test set"},
        {"AuthorContact", ""},
        {"Organization", ""},
        {"License", "none"},
        {"ListenerShortName", "test"},
    };
    for (const auto& [name, value] : globals) text_attribute(calls, file, NC_GLOBAL, name, value);

    const auto m = set.azimuths_deg.size();
    int dim_i, dim_c, dim_r, dim_e, dim_n, dim_m;
    calls.ok(nc_def_dim(file, "I", 1, &dim_i), "I");
    calls.ok(nc_def_dim(file, "C", 3, &dim_c), "C");
    calls.ok(nc_def_dim(file, "R", 2, &dim_r), "R");
    calls.ok(nc_def_dim(file, "E", 1, &dim_e), "E");
    // netCDF takes a length of 0 as NC_UNLIMITED, so zero taps, or no azimuths for M below, define
    // an unlimited dimension.
    calls.ok(nc_def_dim(file, "N", set.taps, &dim_n), "N");
    calls.ok(nc_def_dim(file, "M", m, &dim_m), "M");

    struct Variable {
        const char* name;
        std::vector<int> dims;
        const char* type;  // the coordinates' Type attribute, or null
        const char* units;
        std::vector<double> values;
        int id = -1;
    };
    std::vector<double> positions;
    for (const double azimuth : set.azimuths_deg)
        positions.insert(positions.end(), {azimuth, 0, set.distance_m});
    // Runs before the copy into SourcePosition; coordinate c of measurement k is at 3 * k + c. The
    // default responses below still follow azimuths_deg, not the changed positions.
    if (set.change_positions) set.change_positions(positions);
    // The tap varies fastest, then the ear, then the measurement, as Data.IR's dimensions M, R, N
    // require.
    std::vector<double> ir;
    for (size_t k = 0; k < m; ++k)
        for (unsigned ear = 0; ear < 2; ++ear)
            for (unsigned tap = 0; tap < set.taps; ++tap) {
                if (set.sample) {
                    ir.push_back(set.sample(unsigned(k), ear, tap));
                    continue;
                }
                // The left ear (0) hears a source to its side (azimuth 90) loudest.
                const double side = std::sin(set.azimuths_deg[k] * PI / 180) * (ear == 0 ? 1 : -1);
                // At azimuth 90, tap 4 is 0.95 on the left and 0.25 on the right; at azimuth 0 it
                // is 0.6 on both.
                ir.push_back(tap == 4 ? 0.6 + 0.35 * side : tap == 5 ? 0.2 : 0.0);
            }
    std::vector<Variable> variables = {
        {"ListenerPosition", {dim_i, dim_c}, "cartesian", "metre", {0, 0, 0}},
        {"ReceiverPosition", {dim_r, dim_c, dim_i}, "cartesian", "metre", {0, 0.09, 0, 0, -0.09, 0}},
        {"SourcePosition", {dim_m, dim_c}, "spherical", "degree, degree, metre", positions},
        {"EmitterPosition", {dim_e, dim_c, dim_i}, "cartesian", "metre", {0, 0, 0}},
        {"ListenerUp", {dim_i, dim_c}, "cartesian", "metre", {0, 0, 1}},
        {"ListenerView", {dim_i, dim_c}, "cartesian", "metre", {1, 0, 0}},
        {"Data.IR", {dim_m, dim_r, dim_n}, nullptr, nullptr, ir},
        {"Data.SamplingRate", {dim_i}, nullptr, "hertz", {set.rate_hz}},
        {"Data.Delay", {dim_i, dim_r}, nullptr, nullptr, {set.delay_left, set.delay_right}},
    };
    // By reference, since nc_def_var stores the id that the writing loop below needs.
    for (Variable& v : variables) {
        calls.ok(nc_def_var(file, v.name, NC_DOUBLE, int(v.dims.size()), v.dims.data(), &v.id), v.name);
        if (v.type) text_attribute(calls, file, v.id, "Type", v.type);
        if (v.units) text_attribute(calls, file, v.id, "Units", v.units);
    }
    calls.ok(nc_enddef(file), "enddef");
    for (const Variable& v : variables) calls.ok(nc_put_var_double(file, v.id, v.values.data()), v.name);
    // Reached after a failed definition or write too, so the file is not left open.
    calls.ok(nc_close(file), "close");
    return calls.error;
}

}  // namespace test
