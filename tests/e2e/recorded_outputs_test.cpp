// Whole runs whose card WAV and trace were recorded once and must stay the same bit for bit: the
// sound path and the seam are made faster, never different. Each case names what it exercises;
// a changed hash means the machine now plays or traces something else. Should a change of
// behaviour be intended, the new hashes are printed below the failure.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/srnd_process.h"

namespace {

// FNV-1a, 64 bits: enough to tell two recordings apart, and needs nothing outside the test.
uint64_t fnv1a(const void* data, size_t bytes, uint64_t h = 0xCBF29CE484222325ull) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

// The recording's rate, channels and 16-bit frames, so that how the file's header is laid out
// does not matter, only what was played.
uint64_t wav_hash(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return 0;
    std::vector<short> frames(size_t(info.frames) * size_t(info.channels));
    sf_readf_short(f, frames.data(), info.frames);
    sf_close(f);
    const int32_t format[2] = {info.samplerate, info.channels};
    return fnv1a(frames.data(), frames.size() * sizeof(short), fnv1a(format, sizeof format));
}

uint64_t file_hash(const std::string& path) {
    const std::string text = test::read_whole_file(path);
    return fnv1a(text.data(), text.size());
}

// A 1 s mono sawtooth at 22050 Hz made of integers, so the file is the same on every machine.
std::string write_line_in_file() {
    const std::string path = test::temp_path("line_in.wav");
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return "";
    std::vector<short> s(22050);
    for (size_t i = 0; i < s.size(); ++i) s[i] = short(int(i % 50) * 1000 - 25000);
    sf_writef_short(f, s.data(), sf_count_t(s.size()));
    sf_close(f);
    return path;
}

struct Recorded {
    const char* what;
    const char* script;
    std::vector<std::string> host_options;  // besides the clock, console, audio and outputs
    std::vector<std::string> program_args;  // -F is added unless the case gives its own sound
    uint64_t wav, trace;
};

const char* const KEYS = "1 key a\n1.5 key Up\n2 key Right 10\n2.6 key Down 3\n3 key Esc\n";

// The runs start in the source folder and name the samples relative to it: the program prints the
// name it was given, so an absolute one would make the trace depend on where the tree is.
struct InSourceFolder {
    std::string was;
    InSourceFolder() {
        char here[4096];
        was = getcwd(here, sizeof here) ? here : ".";
        EXPECT_EQ(chdir(SRND_SOURCE_DIR), 0);
    }
    ~InSourceFolder() { EXPECT_EQ(chdir(was.c_str()), 0); }
};

TEST(RecordedOutputs, StayTheSameBitForBit) {
    const InSourceFolder in_source;
    const std::string voice = "-Fsamples/voice.raw", drums = "-Fsamples/drums.raw";
    const std::string line_in = write_line_in_file();
    ASSERT_FALSE(line_in.empty());
    std::string joystick = "0.5 joy 400 300 1\n1.0 joy 400 300 0\n";
    for (int i = 0; i <= 30; ++i)
        joystick += std::to_string(1.2 + i * 0.05) + " joy " + std::to_string(i * 13) + " " +
                    std::to_string(300 - i * 9) + "\n";
    joystick += "3.0 key Esc\n";
    const std::vector<Recorded> cases = {
        {"keys move the voice, on DMA channel 5",
         KEYS,
         {},
         {"-K", voice},
         0x402e3b57109b6154,
         0x253f7a3fc148e707},
        {"the joystick steers once per tick",
         joystick.c_str(),
         {},
         {"-M5", voice},
         0x5b5864cb94ecd4ce,
         0xa4d53d1b257f426b},
        {"mixer writes in the middle of blocks, 20 ms apart",
         "0.5 key a\n0.8 key Left 60\n2.0 key Down 40\n3.0 key Esc\n",
         {},
         {"-K", drums},
         0xf3cfefd25834a5f4,
         0x89607cabe6eaec7a},
        {"DMA channel 0", KEYS, {"--dma=0"}, {"-K", voice}, 0x402e3b57109b6154, 0xdc04d21023215317},
        {"DMA channel 1", KEYS, {"--dma=1"}, {"-K", voice}, 0x402e3b57109b6154, 0xc8177d794d8d6c0f},
        {"DMA channel 2", KEYS, {"--dma=2"}, {"-K", voice}, 0x402e3b57109b6154, 0xb9ef474ce046f5f6},
        {"DMA channel 3", KEYS, {"--dma=3"}, {"-K", voice}, 0x402e3b57109b6154, 0xf7f6c7403d0d29cb},
        {"DMA channel 6", KEYS, {"--dma=6"}, {"-K", voice}, 0x402e3b57109b6154, 0x335f04b1ac3b2b6d},
        {"DMA channel 7", KEYS, {"--dma=7"}, {"-K", voice}, 0x402e3b57109b6154, 0xbbce0d7eed266725},
        {"rate 4000", KEYS, {}, {"-K", "-R4000", voice}, 0x5f24fc0090e827b4, 0x81eff3558d8dda62},
        {"rate 22050", KEYS, {}, {"-K", "-R22050", voice}, 0x4aba2dc7719dd832, 0x83a386f2c2f78e19},
        {"rate 44100", KEYS, {}, {"-K", "-R44100", voice}, 0xdb60799c2b370be3, 0x9c6bc79fafedfdeb},
        {"a rate the card refuses",
         KEYS,
         {},
         {"-K", "-R50000", voice},
         0x42dbf3bd3eb454c,
         0x79c64c68d8261ada},
        {"8-bit samples (a model 0 board) on byte channel 1",
         KEYS,
         {"--card-model=0", "--dma=1"},
         {"-K", voice},
         0x8c404d61da1347d4,
         0xdadf970219276ef8},
        {"8-bit samples two to a word on channel 5, mixer writes mid-block",
         "0.5 key a\n0.8 key Left 60\n2.0 key Down 40\n3.0 key Esc\n",
         {"--card-model=0"},
         {"-K", drums},
         0x1ae234faa50b366b,
         0xcb98370f2ea62ec6},
        {"stopped at once after the start",
         "0.2 key a\n0.25 key Esc\n",
         {},
         {"-K", voice},
         0xdc06f2b852459554,
         0x1b7bc73398cdbcd},
        {"sources switched: the voice stops, the line-in starts, and back",
         "0.5 key a\n1.0 key 2\n1.7 key 1\n2.2 key 2\n2.5 key Esc\n",
         {"--line-in=" + line_in},
         {"-K", voice},
         0xae65fc2aae98de03,
         0x6145c50818e2ec31},
        {"--line-in on source 2",
         "0.5 key a\n1.0 key Right 30\n2.0 key Esc\n",
         {"--line-in=" + line_in},
         {"-K", "-M2"},
         0xf8eb5f0390bfcf00,
         0x1e03ba70f8fbb315},
    };
    for (const Recorded& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string script = test::write_temp_file("script", c.script);
        const std::string wav = test::temp_path("card.wav"), trace = test::temp_path("trace");
        std::vector<std::string> args = {"--clock=virtual", "--console=text",   "--audio=none",
                                         "--wav=" + wav,    "--trace=" + trace, "--script=" + script};
        args.insert(args.end(), c.host_options.begin(), c.host_options.end());
        args.push_back("--");
        args.insert(args.end(), c.program_args.begin(), c.program_args.end());
        const test::SrndRun run = test::run_srnd(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const uint64_t wav_now = wav_hash(wav), trace_now = file_hash(trace);
        EXPECT_EQ(wav_now, c.wav) << std::hex << "now 0x" << wav_now << ", 0x" << trace_now;
        EXPECT_EQ(trace_now, c.trace) << std::hex << "now 0x" << wav_now << ", 0x" << trace_now;
    }
}

}  // namespace
