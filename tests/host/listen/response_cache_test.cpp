// The cache of prepared responses: what is written comes back as it was, what is damaged or
// foreign is not used, and a renderer served from it plays what one that prepared its own does.
#include "host/listen/response_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/listen/binaural.h"
#include "support/temp_files.h"

namespace {

// The one file in `dir` (the tests keep one entry a folder).
std::string only_file(const std::string& dir) {
    std::string found;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        EXPECT_TRUE(found.empty()) << "more than one file in " << dir;
        found = e.path().string();
    }
    return found;
}

void rewrite(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(ResponseCache, ArraysComeBackAsWrittenAndADamagedOrForeignFileIsNotUsed) {
    const std::string dir = test::temp_path("cache");
    const std::vector<float> a{1.0f, -0.5f, 0.25f}, b{}, c(700, 0.125f);
    const std::string key = "binaural 1\nsofa x\nrate 11048\n";
    ASSERT_TRUE(host::write_cached_arrays(dir, key, {&a, &b, &c}));
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);  // the user's alone
    std::vector<std::vector<float>> got;
    ASSERT_TRUE(host::read_cached_arrays(dir, key, 3, got));
    EXPECT_EQ(got, (std::vector<std::vector<float>>{a, b, c}));

    const std::string path = only_file(dir);
    const std::string good = test::read_whole_file(path);
    std::string flipped = good;
    flipped[flipped.size() / 2] ^= 0x10;
    // Another key's entry under this key's name, as a collision of names would put it there.
    const std::string other_dir = test::temp_path("other");
    ASSERT_TRUE(host::write_cached_arrays(other_dir, key + "x", {&a, &b, &c}));
    const std::string other = test::read_whole_file(only_file(other_dir));
    std::string grown = good;
    grown.insert(grown.size() - 8, 4, '\0');
    struct Case {
        const char* what;
        std::string bytes;
        size_t count;
    };
    const Case cases[] = {
        {"as written", good, 3},
        {"another key's entry", other, 3},
        {"another number of arrays", good, 2},
        {"cut short", good.substr(0, good.size() - 9), 3},
        {"one bit changed", flipped, 3},
        {"bytes added inside", grown, 3},
        {"empty", "", 3},
        {"someone else's file", "[Desktop Entry]\nName=x\n", 3},
    };
    for (const Case& k : cases) {
        rewrite(path, k.bytes);
        got.clear();
        const bool used = host::read_cached_arrays(dir, key, k.count, got);
        EXPECT_EQ(used, k.bytes == good && k.count == 3) << k.what;
        if (!used) {
            EXPECT_TRUE(got.empty()) << k.what;
        }
    }

    // A checksum that holds over a sample that is not a number (written so by a faulty version).
    const std::vector<float> bad{0.5f, std::numeric_limits<float>::quiet_NaN()};
    ASSERT_TRUE(host::write_cached_arrays(dir, key, {&a, &bad, &c}));
    EXPECT_FALSE(host::read_cached_arrays(dir, key, 3, got));
    // A folder that cannot be made is no error, only no cache.
    const std::string file = test::write_temp_file("plain", "x");
    EXPECT_FALSE(host::write_cached_arrays(file + "/cache", key, {&a}));
    EXPECT_FALSE(host::read_cached_arrays(file + "/cache", key, 1, got));
}

TEST(ResponseCache, TheUsersCacheFolderFollowsXdg) {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const std::string xdg_before = xdg ? xdg : "", home_before = home ? home : "";
    setenv("HOME", "/home/someone", 1);
    setenv("XDG_CACHE_HOME", "/var/cache/someone", 1);
    EXPECT_EQ(host::user_cache_dir(), "/var/cache/someone/srnd");
    setenv("XDG_CACHE_HOME", "relative/cache", 1);  // XDG: a relative path is to be ignored
    EXPECT_EQ(host::user_cache_dir(), "/home/someone/.cache/srnd");
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(host::user_cache_dir(), "/home/someone/.cache/srnd");
    unsetenv("HOME");
    EXPECT_EQ(host::user_cache_dir(), "");
    if (xdg) setenv("XDG_CACHE_HOME", xdg_before.c_str(), 1);
    if (home) setenv("HOME", home_before.c_str(), 1);
}

TEST(ResponseCache, ARendererServedFromTheCacheHasTheResponsesItWouldPrepare) {
    if (!std::filesystem::exists(host::Hrtf::DEFAULT_PATH))
        GTEST_SKIP() << "no measured set at " << host::Hrtf::DEFAULT_PATH
                     << " (Debian's libmysofa1 ships it)";
    const std::string sofa = test::temp_path("copy.sofa");
    std::filesystem::copy_file(host::Hrtf::DEFAULT_PATH, sofa);
    auto hrtf = std::make_shared<host::Hrtf>();
    std::string error;
    ASSERT_TRUE(hrtf->load(sofa, error)) << error;
    const std::string dir = test::temp_path("cache");
    auto same = [](const host::BinauralRenderer& x, const host::BinauralRenderer& y) {
        for (int s = 0; s < host::SPEAKER_COUNT; ++s)
            if (x.responses(host::Speaker(s)).left != y.responses(host::Speaker(s)).left ||
                x.responses(host::Speaker(s)).right != y.responses(host::Speaker(s)).right)
                return false;
        return true;
    };
    host::BinauralRenderer prepared(hrtf);
    prepared.set_rate(11048);
    ASSERT_EQ(prepared.error(), "");

    host::BinauralRenderer first(hrtf, dir);  // prepares and stores
    first.set_rate(11048);
    const std::string entry = only_file(dir);
    ASSERT_FALSE(entry.empty());
    const std::string stored = test::read_whole_file(entry);
    EXPECT_TRUE(same(first, prepared));

    // Served from the cache: a file that only identifies (nothing parsed) is enough.
    auto identified = std::make_shared<host::Hrtf>();
    ASSERT_TRUE(identified->identify(sofa, error)) << error;
    host::BinauralRenderer cached(identified, dir);
    cached.set_rate(11048);
    EXPECT_EQ(cached.error(), "");
    EXPECT_TRUE(same(cached, prepared));

    // Damaged: prepared again from the file, and the entry mended.
    std::string bytes = test::read_whole_file(entry);
    bytes[bytes.size() / 3] ^= 1;
    rewrite(entry, bytes);
    host::BinauralRenderer mended(identified, dir);
    mended.set_rate(11048);
    EXPECT_EQ(mended.error(), "");
    EXPECT_TRUE(same(mended, prepared));
    EXPECT_EQ(only_file(dir), entry);
    EXPECT_EQ(test::read_whole_file(entry), stored);

    // The file changed (a new modification time): its identity, and so its entry, is another.
    std::filesystem::last_write_time(sofa, std::filesystem::last_write_time(sofa) + std::chrono::seconds(5));
    auto touched = std::make_shared<host::Hrtf>();
    ASSERT_TRUE(touched->identify(sofa, error)) << error;
    EXPECT_NE(touched->identity(), identified->identity());
}

}  // namespace
