#include "host/run_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The host finds the program's sample file as the program reads its command line.
TEST(RunFiles, TheProgramsSampleFileIsItsLastFOption) {
    struct Case {
        std::vector<std::string> args;
        std::string file;
    };
    const Case cases[] = {
        {{"-K", "-Fvoice.raw"}, "voice.raw"},
        {{"/fvoice.raw"}, "voice.raw"},
        {{"/-Fa.raw"}, "a.raw"},
        {{"Fbare.raw"}, "bare.raw"},
        {{"-Fa.raw", "-K", "-Fb.raw"}, "b.raw"},
        {{"\xC6x.raw"}, "x.raw"},  // 0xC6 AND 0x5F is 'F', as the program compares letters
        {{"-K", "-M2", "--F"}, ""},
        {{"-F"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::program_sample_file(c.args), c.file) << testing::PrintToString(c.args);
}

}  // namespace
