/*
 * Copies each driver image into the machine's memory, runs its two header routines on the
 * processor core and checks the answer they leave. The request, the line and the stack sit at
 * fixed places in DOS's segment and are set up afresh for each driver. The checked break address,
 * rounded up to a paragraph, becomes the next driver's segment, so list order decides the layout.
 * A failed check ends the whole load in a machine fault.
 */
#include "emu/cpu/device_driver.h"

#include <cstdio>

namespace emu {

namespace {

// Where the start-up keeps its INIT request, the line it hands over and its stack: in DOS's own
// segment, as DOS keeps them while it reads CONFIG.SYS.
constexpr uint16_t REQUEST_OFFSET = 0x0400;
constexpr uint16_t LINE_OFFSET = 0x0420;
constexpr uint16_t LINE_BYTES = 0x80;
constexpr uint16_t STACK_TOP = 0x0800;
// The 2 is the CR LF behind a line of full length: 0x420 + 0x80 + 2 = 0x4A2, below the limit of
// 0x600.
static_assert(LINE_OFFSET + LINE_BYTES + 2 <= STACK_TOP - 0x200, "a stack of half a kilobyte at least");

// The device header and the INIT request's fields.
constexpr uint16_t HEADER_BYTES = 18;
constexpr uint16_t HEADER_STRATEGY = 6;
constexpr uint16_t HEADER_INTERRUPT = 8;
constexpr uint8_t REQUEST_BYTES = 23;
constexpr uint16_t REQUEST_STATUS = 3;
constexpr uint16_t REQUEST_BREAK = 14;
constexpr uint16_t REQUEST_LINE = 18;
constexpr uint16_t STATUS_ERROR = 0x8000;
constexpr uint16_t STATUS_DONE = 0x0100;

std::string name_of(const DeviceLine& d) {
    return d.line.substr(0, d.line.find(' '));
}

[[noreturn]] void refuse(Machine& m, const DeviceLine& d, const std::string& why) {
    m.fault("DEVICE=" + name_of(d) + ": " + why);
}

// Loads one driver at `segment`; returns the paragraph after its break address.
uint16_t load_one(Machine& m, Cpu& cpu, const DeviceLine& d, uint16_t segment, uint16_t end_segment) {
    const uint32_t first = uint32_t(segment) << 4, room = (uint32_t(end_segment) << 4) - first;
    // Checked before anything is copied, since the entry offsets are read from the header below.
    if (d.file.size() < HEADER_BYTES) refuse(m, d, "no device header");
    if (d.file.size() > room) {
        char why[96];
        std::snprintf(why, sizeof why, "%zu bytes, %u of room below the program", d.file.size(),
                      unsigned(room));
        refuse(m, d, why);
    }
    if (d.line.size() > LINE_BYTES) refuse(m, d, "the line is longer than DOS takes");
    for (size_t i = 0; i < d.file.size(); ++i) m.memory.write8(first + uint32_t(i), d.file[i]);
    // Drivers lie below the PSP, where the core otherwise faults on arriving.
    m.allow_machine_code_from(segment);

    const uint32_t request = pc::linear(pc::far_ptr(layout::DOS_SEG, REQUEST_OFFSET));
    // Clearing also wipes the last driver's status, so a driver that never answers has no done bit
    // and is refused.
    for (uint32_t i = 0; i < REQUEST_BYTES; ++i) m.memory.write8(request + i, 0);
    m.memory.write8(request, REQUEST_BYTES);
    m.memory.write16(request + REQUEST_LINE, LINE_OFFSET);
    m.memory.write16(request + REQUEST_LINE + 2, layout::DOS_SEG);
    const uint32_t line = pc::linear(pc::far_ptr(layout::DOS_SEG, LINE_OFFSET));
    for (size_t i = 0; i < d.line.size(); ++i) m.memory.write8(line + uint32_t(i), uint8_t(d.line[i]));
    m.memory.write8(line + uint32_t(d.line.size()), '\r');
    m.memory.write8(line + uint32_t(d.line.size()) + 1, '\n');

    cpu.set_stack(layout::DOS_SEG, STACK_TOP);
    for (const uint16_t routine : {HEADER_STRATEGY, HEADER_INTERRUPT}) {
        pc::Regs r;
        r.es = layout::DOS_SEG;
        r.bx = REQUEST_OFFSET;
        // The entry offset is read from memory just before its call, so the strategy routine may
        // still change the interrupt entry.
        cpu.call(pc::far_ptr(segment, m.memory.read16(first + routine)), r, EntryKind::FarCall, true);
    }

    const uint16_t status = m.memory.read16(request + REQUEST_STATUS);
    const pc::FarPtr end{m.memory.read16(request + REQUEST_BREAK),
                         m.memory.read16(request + REQUEST_BREAK + 2)};
    char why[96];
    // 0x0100 passes; 0x8100 (done with error) and 0 (no answer) are refused.
    if ((status & STATUS_ERROR) || !(status & STATUS_DONE)) {
        std::snprintf(why, sizeof why, "the driver did not load (status %04X)", status);
        refuse(m, d, why);
    }
    // Both limits are allowed: a break at the driver's own start keeps no memory, and the next
    // driver loads over it.
    if (pc::linear(end) < first || pc::linear(end) > first + room) {
        std::snprintf(why, sizeof why, "a break address %04X:%04X outside its room", end.seg, end.off);
        refuse(m, d, why);
    }
    // Linear 0x8230 gives 0x823, 0x8231 gives 0x824.
    return uint16_t((pc::linear(end) + 15) >> 4);
}

}  // namespace

void load_device_drivers(Machine& m, Cpu& cpu, const std::vector<DeviceLine>& config_sys) {
    TraceSink* trace = m.trace;
    m.trace = nullptr;
    // A destructor puts the trace back even when a fault is thrown out of the loop.
    struct Restore {
        Machine& m;
        TraceSink* trace;
        ~Restore() { m.trace = trace; }
    } restore{m, trace};
    // The room ends at the first memory control block of DOS's chain, just below the PSP.
    const uint16_t end_segment = uint16_t(layout::PSP_SEG - 1);
    uint16_t segment = layout::DRIVER_SEG;
    for (const DeviceLine& d : config_sys) segment = load_one(m, cpu, d, segment, end_segment);
}

}  // namespace emu
