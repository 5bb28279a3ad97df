#include "host/trace_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_files.h"

namespace {

class TraceFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = test::temp_path("trace.txt");
        file_ = std::fopen(path_.c_str(), "w");
        trace_ = std::make_unique<host::TraceFile>(file_);
    }
    void TearDown() override {
        // The writer goes first, while the handle it was given is still open; the fixture opened
        // that handle, so it closes it.
        trace_.reset();
        std::fclose(file_);
    }
    std::string text() {
        // A vector change may still be held back for merging, and the file is read through a
        // second stream, so the trace has to be finished before the read.
        trace_->finish();
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string path_;
    std::FILE* file_ = nullptr;
    std::unique_ptr<host::TraceFile> trace_;
};

TEST_F(TraceFileTest, LineFormats) {
    pc::Regs r;
    r.ax = 0x4C00;
    r.bx = 0xab;
    r.cx = 0x1;
    r.dx = 0xFFFF;
    // Times lose their last three digits and are not rounded: 1'999 prints as 1, and 1'234'999
    // below as 1234.
    trace_->port_in(1'999, 0x21, 0xB8);
    trace_->port_out(2'000, 0x388, 0x0f);
    trace_->soft_int(1'234'567, 0x21, r);
    trace_->far_call(1'234'999, pc::far_ptr(0x0C00, 0x0010), r);
    // From here the times exceed a signed 32-bit integer.
    trace_->irq(3'000'000'000, 7);
    trace_->vector(3'000'001'000, 0x0F, pc::far_ptr(0x0D10, 0x00A0));
    trace_->exit(4'000'000'000, 255);
    EXPECT_EQ(text(),
              "1 in 0021 B8\n"
              "2 out 0388 0F\n"
              "1234 int 21 4C00 00AB 0001 FFFF\n"
              "1234 call 0C00:0010 4C00 00AB 0001 FFFF\n"
              "3000000 irq 7\n"
              "3000001 vec 0F 0D10:00A0\n"
              "4000000 exit 255\n");
}

TEST_F(TraceFileTest, ByteWritesOfOneVectorAreOneLine) {
    // The program writes offset then segment, a byte at a time as memory reports them.
    trace_->vector(1000, 0x0D, pc::far_ptr(0xF000, 0x00A0));
    trace_->vector(1100, 0x0D, pc::far_ptr(0xF000, 0x01A0));
    trace_->vector(1200, 0x0D, pc::far_ptr(0xF010, 0x01A0));
    // Only this last value is printed for the four writes.
    trace_->vector(1300, 0x0D, pc::far_ptr(0x0D10, 0x01A0));
    // Another vector, then an event between two writes of the same vector: separate changes.
    trace_->vector(2000, 0x0E, pc::far_ptr(0x0D10, 0x0200));
    trace_->port_out(3000, 0x21, 0x00);
    trace_->vector(4000, 0x0E, pc::far_ptr(0x0D10, 0x0210));
    trace_->vector(5000, 0x0D, pc::far_ptr(0xF000, 0x00A0));
    EXPECT_EQ(text(),
              "1 vec 0D 0D10:01A0\n"
              "2 vec 0E 0D10:0200\n"
              "3 out 0021 00\n"
              "4 vec 0E 0D10:0210\n"
              "5 vec 0D F000:00A0\n");  // held back until the end, then written
}

// With a limit, the trace is the unlimited one's first lines, then "T limit N" in place of the line
// that would not fit, and never more than N bytes, whatever the limit and the lines.
TEST(TraceFileLimit, TheTraceStopsWithALineWithinItsLimit) {
    auto events = [](host::TraceFile& t) {
        pc::Regs r;
        for (int i = 0; i < 1000; ++i) {
            const emu::TimeNs at = emu::TimeNs(i) * 123'456'789;  // times of ever more digits
            t.port_out(at, 0x388, uint8_t(i));
            if (i % 7 == 0) t.vector(at, 0x0F, pc::far_ptr(0x0D10, uint16_t(i)));
            if (i % 5 == 0) t.soft_int(at, 0x21, r);
        }
        t.finish();
    };
    auto written = [&events](const std::string& name, uint64_t limit) {
        const std::string path = test::temp_path(name);
        std::FILE* f = std::fopen(path.c_str(), "w");
        {
            host::TraceFile t(f, limit);
            events(t);
        }
        std::fclose(f);
        return test::read_whole_file(path);
    };
    const std::string whole = written("whole.txt", 0);
    for (const uint64_t limit : {1024u, 1500u, 4096u, 10000u, 20000u}) {
        SCOPED_TRACE(limit);
        const std::string text = written("limited.txt", limit);
        ASSERT_LE(text.size(), limit);
        const size_t last = text.rfind('\n', text.size() - 2) + 1;
        const std::string last_line = text.substr(last);
        EXPECT_EQ(last_line.substr(last_line.find(' ')), " limit " + std::to_string(limit) + "\n");
        EXPECT_EQ(whole.compare(0, last, text, 0, last), 0) << "the lines before it are the trace's";
        // Nearly full: a limit line and at most one line of the trace short of it.
        EXPECT_GT(text.size() + 2 * 64, limit);
    }
}

}  // namespace
