// The --exec loader on any file: read as a .COM or by its MZ header, then put into a fresh machine
// as DOS's EXEC would. A file is refused with a reason, faults the machine for want of memory, or
// lies in memory byte for byte at PSP:0100 with its relocations added to and its start inside it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "emu/cpu/program_image.h"
#include "emu/machine.h"

namespace {

void check_loaded(const emu::Machine& m, const emu::ProgramImage& image, const emu::CpuStart& start) {
    const uint32_t load_at = (uint32_t(emu::layout::PSP_SEG) << 4) + 0x100;
    const uint16_t base = uint16_t(emu::layout::PSP_SEG + 0x10);
    // The bytes that no relocation touches are the file's; each relocated word (where relocations
    // do not overlap) is the file's word plus the load segment.
    std::vector<uint8_t> relocated(image.module.size(), 0);
    for (uint32_t at : image.relocations) {
        if (at + 2 > image.module.size()) std::abort();
        ++relocated[at];
        ++relocated[at + 1];
    }
    for (size_t i = 0; i < image.module.size(); ++i)
        if (!relocated[i] && m.memory.read8(load_at + uint32_t(i)) != image.module[i]) std::abort();
    for (uint32_t at : image.relocations) {
        if (relocated[at] != 1 || relocated[at + 1] != 1) continue;
        const uint16_t word = uint16_t(image.module[at] | (image.module[at + 1] << 8));
        if (m.memory.read16(load_at + at) != uint16_t(word + base)) std::abort();
    }
    if (start.ds != emu::layout::PSP_SEG || start.es != emu::layout::PSP_SEG) std::abort();
    if (image.exe) {
        if (start.cs != uint16_t(base + image.cs) || start.ip != image.ip) std::abort();
        if (start.ss != uint16_t(base + image.ss) || start.sp != image.sp) std::abort();
    } else if (start.cs != emu::layout::PSP_SEG || start.ip != 0x100 || start.ss != emu::layout::PSP_SEG) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    emu::ProgramImage image;
    std::string error;
    if (!emu::parse_program(file, image, error)) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    if (image.module.size() > file.size()) std::abort();
    if (!image.exe && image.module != file) std::abort();

    std::string tail;
    if (!emu::command_tail({"-K", "-Fsample.raw"}, tail, error)) std::abort();
    emu::Machine m;
    try {
        m.run_program([&] { check_loaded(m, image, emu::load_program(m, image, tail)); });
    } catch (const emu::MachineFault& fault) {
        // More than DOS has above the PSP is the one fault loading may give.
        if (std::string(fault.what()).find("the program needs") == std::string::npos) std::abort();
    }
    return 0;
}
