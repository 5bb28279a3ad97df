// The whole run on each kind of interrupt line the card may be jumpered to: the block interrupt comes
// 43 times a second on the AT's IRQ the bus line reaches, the program's handler ends it where the
// layer sends its EOI, and the vector is given back before the end.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/srnd_process.h"

namespace {

struct TraceLine {
    long t_us = 0;
    std::string kind, a, b;
};

std::vector<TraceLine> read_trace(const std::string& text) {
    std::vector<TraceLine> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        TraceLine l;
        words >> l.t_us >> l.kind >> l.a >> l.b;
        lines.push_back(l);
    }
    return lines;
}

struct LineCase {
    const char* bus_line;
    std::string machine_irq;             // as the trace names the delivered interrupt
    std::string vector;                  // the vector the layer takes over
    std::vector<std::string> eoi_ports;  // the program's writes of 20h, in order, after each block
};

TEST(IrqLineRun, TheBlockInterruptComesAt43HzAndTheVectorIsGivenBack) {
    const LineCase cases[] = {
        {"2", "9", "0A", {"0020"}},  // through INT 71h, which ends it at the slave itself
        {"10", "10", "72", {"00A0", "0020"}},
        {"7", "7", "0F", {"0020"}},
    };
    const std::string script = test::write_temp_file("irq_script", "2.0 key Esc\n");
    for (const LineCase& c : cases) {
        SCOPED_TRACE(std::string("--irq=") + c.bus_line);
        const std::string trace_path = test::temp_path("irq_trace");
        const test::SrndRun run =
            test::run_srnd({"--clock=virtual", "--console=text", "--script=" + script,
                            "--trace=" + trace_path, std::string("--irq=") + c.bus_line, "--", "-K"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<TraceLine> trace = read_trace(test::read_whole_file(trace_path));

        std::vector<long> blocks;
        std::vector<std::string> vectors;
        for (size_t i = 0; i < trace.size(); ++i) {
            const TraceLine& l = trace[i];
            if (l.kind == "vec" && l.a == c.vector) vectors.push_back(l.b.substr(0, 4));
            if (l.kind != "irq" || l.a == "0" || l.a == "1") continue;  // the BIOS tick and keyboard
            ASSERT_EQ(l.a, c.machine_irq);
            blocks.push_back(l.t_us);
            std::vector<std::string> eois;
            for (size_t j = i + 1; j < trace.size() && trace[j].kind != "call"; ++j)
                if (trace[j].kind == "out" && trace[j].b == "20") eois.push_back(trace[j].a);
            EXPECT_EQ(eois, c.eoi_ports) << "the handler's end of interrupt at " << l.t_us;
        }
        ASSERT_GE(blocks.size(), 80u);
        // 256 frames of 1193180 / 54 / 2 Hz a block: 43.16 blocks a second.
        const double hz = double(blocks.size() - 1) * 1e6 / double(blocks.back() - blocks.front());
        EXPECT_NEAR(hz, 43.16, 0.05);
        EXPECT_EQ(vectors, (std::vector<std::string>{"0D10", "F000"}))
            << "the program's handler, then the BIOS's routine again";
    }
}

}  // namespace
