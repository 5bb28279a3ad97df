// The processor core running small DOS programs (tests/emu/cpu/programs/*.s) on a fresh machine:
// ports, DOS and the driver reached from real machine code, hardware interrupts taken between
// instructions, firmware calling back into the program, and what the trace shows of it.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "emu/cpu/exec.h"
#include "emu/cpu/instruction_set.h"
#include "emu/sound_setup.h"
#include "host/trace_file.h"
#include "support/machine_fixture.h"

namespace {

std::vector<uint8_t> program_file(const std::string& name) {
    std::ifstream in(std::string(SRND_CPU_PROGRAMS) + "/" + name + ".com", std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 286 at 12 MHz: a program that spins for a timer tick runs 110 000 instructions.
constexpr emu::TimeNs TIMING_286 = 500;

class CpuTest : public test::MachineTest {
  protected:
    ~CpuTest() override {
        m.trace = nullptr;
        trace_file.reset();
        std::fclose(trace_stream);  // the trace file writes to it but leaves it open
        std::free(trace_text);
    }

    emu::Machine::ProgramEnd exec(const std::vector<uint8_t>& file, const std::string& tail = "") {
        emu::ProgramImage image;
        std::string error;
        EXPECT_TRUE(emu::parse_program(file, image, error)) << error;
        m.trace = trace_file.get();
        // The trace is read whatever way the run ends.
        struct Collect {
            CpuTest& t;
            ~Collect() {
                t.trace_file->finish();
                t.trace = std::string(t.trace_text, t.trace_size);
            }
        } collect{*this};
        return emu::exec_program(m, image, tail, emu::CpuTiming{TIMING_286});
    }
    emu::Machine::ProgramEnd exec(const std::string& name) { return exec(program_file(name)); }
    // The trace's lines without their times.
    std::vector<std::string> events() const {
        std::vector<std::string> lines;
        size_t at = 0;
        while (at < trace.size()) {
            const size_t end = trace.find('\n', at);
            const std::string line = trace.substr(at, end - at);
            lines.push_back(line.substr(line.find(' ') + 1));
            at = end + 1;
        }
        return lines;
    }
    int count_events(const std::string& prefix) const {
        int n = 0;
        for (const std::string& e : events()) n += e.rfind(prefix, 0) == 0;
        return n;
    }

    char* trace_text = nullptr;
    size_t trace_size = 0;
    std::FILE* trace_stream = open_memstream(&trace_text, &trace_size);
    std::unique_ptr<host::TraceFile> trace_file = std::make_unique<host::TraceFile>(trace_stream);
    std::string trace;
};

TEST_F(CpuTest, PortsAndDosFromMachineCode) {
    const emu::Machine::ProgramEnd end = exec("ports");
    EXPECT_EQ(end.status, 0xB8) << "the mask the 8259 gave back";
    EXPECT_EQ(console, "ports\r\n");
    const std::vector<std::string> want{
        "int 21 0900 0000 0000 0129", "out 0021 B8", "in 0021 B8",
        "out 02E0 34",  // a word goes out a byte at a time, low port first
        "out 02E1 12", "in 02E0 FF", "in 02E1 FF", "int 21 4CB8 00B8 0000 02E0",
        // DOS's own cleanup at the end: the vectors saved in the PSP go back.
        "vec 22 0070:0030", "vec 23 0070:0040", "vec 24 0070:0050", "exit 184"};
    EXPECT_EQ(events(), want) << trace;
}

TEST_F(CpuTest, HardwareInterruptsBetweenInstructionsSpinningAndHalted) {
    const emu::Machine::ProgramEnd end = exec("timer_irq");
    EXPECT_EQ(end.status, 4);
    EXPECT_EQ(count_events("irq 0"), 4) << trace;
    // Each tick the program's handler chains to the BIOS's routine: a far call made by the program.
    const pc::FarPtr bios_timer = test::MachineTest::m.vector(0x08);
    char chained[32];
    std::snprintf(chained, sizeof chained, "call %04X:%04X", bios_timer.seg, bios_timer.off);
    EXPECT_EQ(count_events(chained), 4) << trace;
    // The vector is taken and given back, each change seen once as a whole.
    EXPECT_EQ(count_events("vec 08 0D00:"), 1) << trace;
    char given_back[32];
    std::snprintf(given_back, sizeof given_back, "vec 08 %04X:%04X", bios_timer.seg, bios_timer.off);
    EXPECT_EQ(count_events(given_back), 1) << trace;
    // Each tick taken at the instruction boundary after it, spinning or halted: a run of the core
    // stops at the next device event.
    int k = 0;
    for (size_t at = trace.find(" irq 0\n"); at != std::string::npos; at = trace.find(" irq 0\n", at + 1)) {
        const size_t line = trace.rfind('\n', at) == std::string::npos ? 0 : trace.rfind('\n', at) + 1;
        const long long us = std::stoll(trace.substr(line, at - line));
        const long long tick_us = (++k * 65536LL * 1'000'000) / 1'193'180;
        EXPECT_GE(us, tick_us) << "tick " << k;
        EXPECT_LE(us, tick_us + 2) << "tick " << k;
    }
    // Four ticks of 54.9 ms, the first a part of one: the clock ran by the instructions' cost.
    EXPECT_GT(m.now(), 3 * 54'900'000);
    EXPECT_LT(m.now(), 4 * 55'000'000);
}

TEST_F(CpuTest, ARepeatedStringInstructionCostsEachOfItsRounds) {
    // At 500 ns an instruction a tick is 109 850 of them. A REP LODSB of 65535 rounds fits in it once
    // whole, the tick coming in the second; a REPNE SCASB that finds its byte after 1001 rounds, and
    // stops there, about 108 times with the few instructions around it. Were a REP one instruction,
    // both would be 255 (as many as the program counts); were it CX's rounds whatever it found, the
    // second would be 2.
    const emu::Machine::ProgramEnd end = exec("rep_cost");
    EXPECT_EQ(end.status, 0);
    unsigned lods = 0, scas = 0;
    ASSERT_EQ(std::sscanf(console.c_str(), "%x %x", &lods, &scas), 2) << console;
    EXPECT_EQ(lods, 2u) << console;
    EXPECT_GE(scas, 107u) << console;
    EXPECT_LE(scas, 110u) << console;
}

TEST_F(CpuTest, FarCallsIntoTheResidentDriver) {
    const emu::SoundHardware hw = emu::install_sound_hardware(m, emu::SoundSettings{});
    ASSERT_NE(hw.driver, nullptr);
    const emu::Machine::ProgramEnd end = exec("driver_call");
    EXPECT_EQ(end.status, 16 * 4 + 1) << "16 inputs, input 0 at level 0";
    char entry7[48], entry2[48];
    std::snprintf(entry7, sizeof entry7, "call %04X:%04X", hw.driver->entry(7).seg, hw.driver->entry(7).off);
    std::snprintf(entry2, sizeof entry2, "call %04X:%04X", hw.driver->entry(2).seg, hw.driver->entry(2).off);
    EXPECT_EQ(count_events(entry7), 1) << trace;
    EXPECT_EQ(count_events(entry2), 1) << trace;
    EXPECT_EQ(count_events("int 2F BC03"), 1) << trace;
}

TEST_F(CpuTest, DosCallsTheProgramsBreakHandlerAndRestarts) {
    press_at(1'000'000, {0x2E03});  // Ctrl-C
    press_at(2'000'000, {0x2D78});  // x
    const emu::Machine::ProgramEnd end = exec("console_break");
    EXPECT_FALSE(end.by_break);
    EXPECT_EQ(end.status, 'x' + 1) << trace;
    EXPECT_EQ(console, "^C\r\n");
}

TEST_F(CpuTest, The386InstructionsOfTheCompilerAndThe286ClassProbe) {
    EXPECT_EQ(exec("cpu_probe").status, 0);
}

// Each class runs what it has and meets the rest as that processor would: a 286 or 386 with
// invalid opcode (INT 6, taken by a program's own handler, else a fault naming the instruction),
// an 8086, which has no such exception, with a fault; an 8086 pushes SP after the decrement; FLAGS'
// bits 12-15 are each class's own.
TEST(CpuClass, EachClassRunsItsInstructionsAndFaultsOnTheRest) {
    using emu::CpuClass;
    struct Case {
        const char* program;
        CpuClass cpu;
        int status;           // the exit status, or -1 for a fault
        std::string message;  // the fault's message begins so
    };
    const Case cases[] = {
        {"cpu_probe", CpuClass::I80386, 0, ""},
        {"cpu_probe", CpuClass::I8086, 1, ""},  // PUSH SP gives SP - 2: its first check
        {"cpu_probe", CpuClass::I80286, -1,
         "the instruction 66 B8 at 0D00:010C is an 80386 instruction, which an 80286 does not have: the "
         "processor raises invalid opcode (INT 6), and no handler of the program's takes it"},
        {"flags_high", CpuClass::I8086, 0xFF, ""},
        {"flags_high", CpuClass::I80286, 0x00, ""},
        {"flags_high", CpuClass::I80386, 0x70, ""},
        {"class_detect", CpuClass::I80286, 2, ""},
        {"class_detect", CpuClass::I80386, 3, ""},
        {"class_detect", CpuClass::I8086, -1,
         "the instruction 0F B6 at 0D00:0120 is an 80386 instruction, which an 8086 does not have (an "
         "8086 has no invalid-opcode exception: it would run these bytes as other instructions)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " as an " + emu::cpu_class_name(c.cpu));
        emu::MachineSettings s = test::virtual_settings();
        s.cpu = c.cpu;
        emu::Machine m(s);
        emu::ProgramImage image;
        std::string error;
        ASSERT_TRUE(emu::parse_program(program_file(c.program), image, error)) << error;
        try {
            EXPECT_EQ(emu::exec_program(m, image, "", emu::CpuTiming{TIMING_286}).status, c.status);
        } catch (const emu::MachineFault& f) {
            const std::string what = f.what();
            EXPECT_EQ(c.status, -1) << what;
            EXPECT_EQ(what.rfind(c.message, 0), 0u) << what;
        }
    }
}

TEST_F(CpuTest, ReachingFirmwareWithoutARoutineIsAFault) {
    try {
        exec("wild_jump");
        FAIL() << "ran on";
    } catch (const emu::MachineFault& f) {
        EXPECT_NE(std::string(f.what()).find("control reached 0070:0008, where there is no routine"),
                  std::string::npos)
            << f.what();
    }
}

// Firmware far-calling a routine of the program (as a driver calls a program's callback): the
// routine gets the registers and gives back what it leaves; the core's own registers are kept.
TEST_F(CpuTest, FirmwareFarCallsTheProgramsRoutineWithRegisters) {
    emu::Cpu cpu(m, emu::CpuTiming{TIMING_286});
    const uint32_t at = (uint32_t(emu::layout::PSP_SEG) << 4) + 0x100;
    const std::vector<uint8_t> routine{0x01, 0xD8,  // add ax, bx
                                       0x8C, 0xC9,  // mov cx, cs
                                       0xCB};       // retf
    for (size_t i = 0; i < routine.size(); ++i) m.memory.write8(at + uint32_t(i), routine[i]);
    pc::Regs before = cpu.regs();
    pc::Regs r;
    r.ax = 40;
    r.bx = 2;
    r.dx = 0x1234;
    m.call(pc::far_ptr(emu::layout::PSP_SEG, 0x100), r);
    EXPECT_EQ(r.ax, 42);
    EXPECT_EQ(r.cx, emu::layout::PSP_SEG);
    EXPECT_EQ(r.dx, 0x1234) << "left as it came";
    const pc::Regs after = cpu.regs();
    EXPECT_EQ(after.ax, before.ax);
    EXPECT_EQ(after.cx, before.cx);
    EXPECT_GT(cpu.instructions(), 0u);
}

// An EXE whose data segment comes from a relocation: DS = the relocated segment, the byte there is
// the exit status.
TEST_F(CpuTest, ExeLoadedWithItsRelocations) {
    std::vector<uint8_t> exe(32, 0);
    const std::vector<uint8_t> code{0xB8, 0x01, 0x00,  // mov ax, seg data (relocated)
                                    0x8E, 0xD8,        // mov ds, ax
                                    0xA0, 0x00, 0x00,  // mov al, [0]
                                    0xB4, 0x4C,        // mov ah, 4Ch
                                    0xCD, 0x21};       // int 21h
    exe.insert(exe.end(), code.begin(), code.end());
    exe.resize(32 + 16, 0x90);
    exe.push_back(42);  // the data paragraph
    auto put = [&](size_t at, uint16_t w) {
        exe[at] = uint8_t(w);
        exe[at + 1] = uint8_t(w >> 8);
    };
    exe[0] = 'M';
    exe[1] = 'Z';
    put(0x02, uint16_t(exe.size()));  // bytes in the last (only) page
    put(0x04, 1);                     // pages
    put(0x06, 1);                     // relocations
    put(0x08, 2);                     // header paragraphs
    put(0x0A, 0x10);                  // extra paragraphs needed
    put(0x0E, 0x0002);                // SS, relative
    put(0x10, 0x0100);                // SP
    put(0x14, 0x0000);                // IP
    put(0x16, 0x0000);                // CS, relative
    put(0x18, 0x1C);                  // the relocation table
    put(0x1C, 0x0001);                // the word at 0000:0001
    put(0x1E, 0x0000);
    EXPECT_EQ(exec(exe).status, 42) << trace;
}

// FFFF:0010 is 0000:0000 with A20 off: a write there lands in the vector table, and the trace
// sees the vector change.
TEST_F(CpuTest, AWriteAboveOneMebibyteWrapsIntoTheVectorTable) {
    const std::vector<uint8_t> wrap{0xB8, 0xFF, 0xFF,                          // mov ax, FFFFh
                                    0x8E, 0xC0,                                // mov es, ax
                                    0x26, 0xC7, 0x06, 0x10, 0x00, 0x34, 0x12,  // mov word [es:0010h], 1234h
                                    0xB8, 0x00, 0x4C,                          // mov ax, 4C00h
                                    0xCD, 0x21};                               // int 21h
    const pc::FarPtr old = m.vector(0);
    EXPECT_EQ(exec(wrap).status, 0);
    EXPECT_EQ(m.vector(0), pc::far_ptr(old.seg, 0x1234));
    char vec[32];
    std::snprintf(vec, sizeof vec, "vec 00 %04X:1234", old.seg);
    EXPECT_EQ(count_events(vec), 1) << trace;
}

TEST_F(CpuTest, AnAddressPastRealModeIsAFault) {
    const std::vector<uint8_t> far{0x66, 0xBB, 0x00, 0x00, 0x20, 0x00,  // mov ebx, 200000h
                                   0x67, 0x8A, 0x03};                   // mov al, [ebx]
    try {
        exec(far);
        FAIL() << "ran on";
    } catch (const emu::MachineFault& f) {
        EXPECT_NE(std::string(f.what()).find("beyond what real mode addresses"), std::string::npos)
            << f.what();
    }
}

TEST(ProgramImage, FilesDosWouldNotLoad) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* error;
    };
    const std::vector<Case> cases{
        {"empty", {}, "the program file is empty"},
        {"COM over 64 KiB", std::vector<uint8_t>(0xFF00, 0x90), "a .COM program holds at most 65278 bytes"},
        {"MZ cut short", {'M', 'Z', 0, 0}, "the EXE header is cut short"},
        {"MZ longer than the file",
         [] {
             std::vector<uint8_t> f(0x20, 0);
             f[0] = 'M', f[1] = 'Z', f[4] = 4, f[8] = 2;
             return f;
         }(),
         "the EXE header does not match the file"},
    };
    for (const Case& c : cases) {
        emu::ProgramImage image;
        std::string error;
        EXPECT_FALSE(emu::parse_program(c.file, image, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST(ProgramImage, CommandTailAsDosBuildsIt) {
    std::string tail, error;
    ASSERT_TRUE(emu::command_tail({"-K", "-Fsamples/voice.raw"}, tail, error));
    EXPECT_EQ(tail, " -K -Fsamples/voice.raw");
    EXPECT_FALSE(emu::command_tail({"-Fmy file.raw"}, tail, error));
    EXPECT_NE(error.find("blank"), std::string::npos);
    EXPECT_FALSE(emu::command_tail({std::string(126, 'x')}, tail, error)) << "a space and 126: one too many";
    EXPECT_TRUE(emu::command_tail({std::string(125, 'x')}, tail, error));
}

}  // namespace
