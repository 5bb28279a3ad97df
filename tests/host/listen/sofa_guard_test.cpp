// A SOFA file is read apart from the run, every value it gives bounded: a file out of bounds is
// refused with the reason, and one that crashes libmysofa, or a reader that gives something else
// than its reply, is a damaged file and not a crash of this process.
#include "host/listen/sofa_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "support/sofa_file.h"
#include "support/temp_files.h"

namespace {

const std::vector<double> SPEAKERS_DEG = {-30, 0, 30, -110, 110};
constexpr uint32_t CARD_RATE_HZ = 11048;

struct Read {
    bool ok = false;
    std::string why;
    std::vector<host::EarResponses> responses;
};

Read read_file(const std::string& path, uint32_t rate_hz, const std::vector<double>& azimuths) {
    Read r;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    r.ok = host::guarded_read_sofa(fd, rate_hz, azimuths, r.responses, r.why);
    ::close(fd);
    return r;
}

// The descriptors this process has open: as many after a read as before it, unless the read left
// some open.
size_t open_descriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

std::string written(const std::string& name, const test::SofaSet& set) {
    const std::string path = test::temp_path(name);
    const std::string error = test::write_sofa(path, set);
    EXPECT_EQ(error, "");
    return path;
}

TEST(SofaGuard, AGoodSetGivesBoundedResponsesAndEachValueOutOfBoundsIsRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        test::SofaSet set;
        std::string why;  // "" for a good set
        bool parse_too;   // the same reason when the file is only checked, at no rate
    };
    auto with = [](auto change) {
        test::SofaSet s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"a good set", {}, "", true},
        {"a delay of its own", with([](test::SofaSet& s) { s.delay_left = 48, s.delay_right = 30; }), "",
         true},
        {"one measurement at 1 Hz", with([](test::SofaSet& s) { s.rate_hz = 1; }),
         "a sampling rate of 1 Hz, outside 8000-768000 Hz", true},
        {"a rate that is not a number", with([](test::SofaSet& s) { s.rate_hz = std::nan(""); }),
         "a sampling rate of nan Hz, outside 8000-768000 Hz", true},
        {"a delay of 10000 s", with([](test::SofaSet& s) { s.delay_right = 10000.0 * 48000; }),
         "a delay of 10000 s, outside 0-0.1 s", true},
        {"a delay before the sound", with([](test::SofaSet& s) { s.delay_left = -48; }),
         "a delay of -0.001 s, outside 0-0.1 s", true},
        {"a sample that is not a number", with([nan](test::SofaSet& s) {
             s.sample = [nan](unsigned m, unsigned, unsigned n) {
                 return m == 3 && n == 9 ? nan : n == 4 ? 0.5 : 0;
             };
         }),
         "a sample that is not a finite number", true},
        {"a sample of 1e300 (infinite as the float it is read as)", with([](test::SofaSet& s) {
             s.sample = [](unsigned, unsigned, unsigned n) { return n == 4 ? 1e300 : 0; };
         }),
         "a sample that is not a finite number", true},
        {"a sample of 1e30", with([](test::SofaSet& s) {
             s.sample = [](unsigned m, unsigned, unsigned n) { return n == 4 ? (m == 5 ? 1e30 : 0.5) : 0; };
         }),
         "a sample of 1e+30, beyond 1e+06", true},
        {"a source position that is not a number", with([nan](test::SofaSet& s) {
             s.change_positions = [nan](std::vector<double>& p) { p[4] = nan; };
         }),
         "a source position that is not a finite number", true},
        {"responses too long in the file", with([](test::SofaSet& s) {
             s.taps = 40000, s.azimuths_deg = {0, 90, 180, 270};
         }),
         "responses of 40000 taps, outside 1-32768", true},
        {"a front almost silent, so that the rest is 60 dB louder", with([](test::SofaSet& s) {
             s.sample = [](unsigned m, unsigned, unsigned n) { return n == 4 ? (m == 0 ? 1e-3 : 1) : 0; };
         }),
         "a response 60 dB louder than a unit impulse, where measured sets keep within 30 dB", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = written("set.sofa", c.set);
        const Read r = read_file(path, CARD_RATE_HZ, SPEAKERS_DEG);
        EXPECT_EQ(r.why, c.why);
        EXPECT_EQ(r.ok, c.why.empty());
        if (r.ok) {
            ASSERT_EQ(r.responses.size(), SPEAKERS_DEG.size());
            EXPECT_EQ(host::check_responses(r.responses, SPEAKERS_DEG.size()), "");
        } else {
            EXPECT_TRUE(r.responses.empty());
        }
        if (c.parse_too) {
            const Read checked = read_file(path, 0, {});
            EXPECT_EQ(checked.why, c.why);
            EXPECT_EQ(checked.ok, c.why.empty());
        }
    }
    // The file's responses fit, but not once resampled to the rate asked for.
    test::SofaSet slow;
    slow.rate_hz = 8000, slow.taps = 12000, slow.azimuths_deg = {0, 90, 180, 270};
    const std::string path = written("slow.sofa", slow);
    EXPECT_EQ(read_file(path, 96000, SPEAKERS_DEG).why,
              "responses of 12000 taps at 8000 Hz, longer than 65536 taps at 96000 Hz");
    EXPECT_TRUE(read_file(path, CARD_RATE_HZ, SPEAKERS_DEG).ok);
}

// What is not a SOFA file, a file cut short (on which libmysofa crashes, at most lengths), one it
// loops on, and a
// reader that does not give its reply, crashes or writes without end: each is the file's failure.
TEST(SofaGuard, DamagedFilesAndRogueReadersAreFailuresOfTheFile) {
    const std::string good = test::read_whole_file(written("good.sofa", {}));
    ASSERT_GT(good.size(), 20000u);
    const std::string damaged = "a damaged file (libmysofa crashed reading it)";
    struct Case {
        std::string name, bytes;
        std::vector<std::string> whys;  // any of these
    };
    const Case cases[] = {
        {"empty", "", {"not a SOFA file"}},
        {"text", "not a SOFA file at all\n", {"not a SOFA file"}},
        {"the first 200 bytes", good.substr(0, 200), {damaged, "not a SOFA file", "cut short or damaged"}},
        {"the first 1000 bytes", good.substr(0, 1000), {damaged, "not a SOFA file", "cut short or damaged"}},
        {"all but the last 1000 bytes",
         good.substr(0, good.size() - 1000),
         {damaged, "not a SOFA file", "cut short or damaged"}},
    };
    // A file the fuzzer found, on which libmysofa loops for ever: its processor time ends it.
    const std::string loops =
        test::read_whole_file(std::string(SRND_SOURCE_DIR) + "/tests/fuzz/corpus/sofa/loops_libmysofa");
    ASSERT_FALSE(loops.empty());
    const Case looping = {
        "a file libmysofa loops on",
        loops,
        {"libmysofa did not finish reading it in its processor time (it loops on some damaged files)"}};
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back(looping);
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        const std::string path = test::write_temp_file("cut.sofa", c.bytes);
        const Read r = read_file(path, CARD_RATE_HZ, SPEAKERS_DEG);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(std::find(c.whys.begin(), c.whys.end(), r.why), c.whys.end()) << r.why;
    }

    const std::string path = written("set.sofa", {});
    struct Reader {
        const char* program;
        std::string why;
    };
    const Reader readers[] = {
        {"/bin/echo", damaged},   // a reply that is not one
        {"/bin/false", damaged},  // no reply
        {"/bin/yes", damaged},    // a reply without end
        {"/nonexistent/reader",
         "cannot start the SOFA reader \"/nonexistent/reader\": No such file or directory"},
        {"", "no program is named to read SOFA files"},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.program);
        host::set_sofa_reader_program(reader.program);
        const size_t open_before = open_descriptors();
        const Read r = read_file(path, CARD_RATE_HZ, SPEAKERS_DEG);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.why, reader.why);
        EXPECT_EQ(open_descriptors(), open_before) << "descriptors left open";
    }
    host::set_sofa_reader_program(SRND_BINARY);
    EXPECT_TRUE(read_file(path, CARD_RATE_HZ, SPEAKERS_DEG).ok);
}

}  // namespace
