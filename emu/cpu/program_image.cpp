/*
 * Turns the bytes of a DOS program file into a ProgramImage and lays that image out in memory
 * ready to run. parse_program() picks the EXE or .COM form and checks it, so the placing code can
 * use the sizes and relocation offsets without testing them again. load_program() then claims
 * memory through DOS, writes the command tail into the PSP, compares the need with the block, and
 * hands over to place_program(), which copies, relocates and works out the starting registers.
 */
#include "emu/cpu/program_image.h"

#include <algorithm>
#include <cstdio>

namespace emu {

namespace {

constexpr uint16_t COM_ORIGIN = 0x0100;
// 65536 - 256 - 2 = 65278, the figure quoted in parse_program()'s error text.
constexpr size_t COM_MAX_BYTES = 0x10000 - COM_ORIGIN - 2;  // the segment, less the PSP and a stack word
constexpr uint16_t TAIL_AT = 0x0080;
constexpr size_t TAIL_MAX_CHARS = 126;  // the length byte, 126 characters, CR

// Little-endian, with no bounds check: the caller must know that at + 1 lies inside the vector.
uint16_t word_at(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] | (b[at + 1] << 8));
}

bool parse_exe(const std::vector<uint8_t>& file, ProgramImage& image, std::string& error) {
    // 1Ch bytes cover each fixed header field read below, the last being the word at 18h.
    if (file.size() < 0x1C) {
        error = "the EXE header is cut short";
        return false;
    }
    const uint16_t last_page_bytes = word_at(file, 0x02);
    const uint16_t pages = word_at(file, 0x04);
    const uint16_t relocation_count = word_at(file, 0x06);
    const uint16_t header_paragraphs = word_at(file, 0x08);
    // A last-page count of 0 means the last page is full. With 3 pages and 100 bytes in the last,
    // the size is 1536 - 412 = 1124. Zero pages could wrap this value, so the test below rejects
    // them.
    const size_t file_bytes = size_t(pages) * 512 - (last_page_bytes ? 512 - last_page_bytes : 0);
    const size_t header_bytes = size_t(header_paragraphs) * 16;
    const size_t table = word_at(file, 0x18);
    // Keeping the relocation table inside the header, and the header inside the file, is what
    // makes the copy and the table reads below stay in bounds.
    if (pages == 0 || last_page_bytes > 511 || file_bytes > file.size() || header_bytes > file_bytes ||
        table + size_t(relocation_count) * 4 > header_bytes) {
        error = "the EXE header does not match the file";
        return false;
    }
    image.exe = true;
    image.module.assign(file.begin() + long(header_bytes), file.begin() + long(file_bytes));
    image.min_extra_paragraphs = word_at(file, 0x0A);
    image.ss = word_at(file, 0x0E);
    image.sp = word_at(file, 0x10);
    image.ip = word_at(file, 0x14);
    image.cs = word_at(file, 0x16);
    for (uint16_t i = 0; i < relocation_count; ++i) {
        const size_t e = table + size_t(i) * 4;
        // Segment 0012h with offset 0004h gives 124h, a byte offset into the module. The whole
        // word must fit there, as place_program() patches it unchecked.
        const uint32_t at = (uint32_t(word_at(file, e + 2)) << 4) + word_at(file, e);
        if (at + 2 > image.module.size()) {
            error = "an EXE relocation points outside the load module";
            return false;
        }
        image.relocations.push_back(at);
    }
    return true;
}

}  // namespace

bool parse_program(const std::vector<uint8_t>& file, ProgramImage& image, std::string& error) {
    // Clears what an earlier parse left, so relocations do not pile up in a reused image.
    image = ProgramImage{};
    if (file.size() >= 2 && ((file[0] == 'M' && file[1] == 'Z') || (file[0] == 'Z' && file[1] == 'M')))
        return parse_exe(file, image, error);
    if (file.empty()) {
        error = "the program file is empty";
        return false;
    }
    if (file.size() > COM_MAX_BYTES) {
        error = "a .COM program holds at most 65278 bytes";
        return false;
    }
    image.module = file;
    return true;
}

bool command_tail(const std::vector<std::string>& args, std::string& tail, std::string& error) {
    tail.clear();
    for (const std::string& a : args) {
        if (a.find_first_of(" \t\r") != std::string::npos) {
            error = "the argument \"" + a + "\" holds a blank, which DOS's command line cannot carry";
            return false;
        }
        // The space goes before each argument, so "a" and "b" give " a b", 4 characters, and no
        // arguments give an empty tail. The limit below counts these spaces.
        tail += ' ';
        tail += a;
    }
    if (tail.size() > TAIL_MAX_CHARS) {
        error = "the program's arguments are longer than DOS's command line (126 characters)";
        return false;
    }
    return true;
}

CpuStart load_program(Machine& m, const ProgramImage& image, const std::string& tail) {
    const uint16_t psp = layout::PSP_SEG;
    // DOS gives the program its largest block: all the memory above the PSP.
    pc::Regs r;
    // Asking for FFFFh paragraphs is meant to fail: DOS then returns the largest possible size in
    // BX. The second call requests just that size, with AX loaded again because the failed call
    // returns its error code there.
    r.ax = 0x4A00;
    r.es = psp;
    r.bx = 0xFFFF;
    m.interrupt(0x21, r);
    const uint16_t block_paragraphs = r.bx;
    r.ax = 0x4A00;
    r.es = psp;
    m.interrupt(0x21, r);

    const uint32_t psp_at = uint32_t(psp) << 4;
    // The length excludes the CR. A full tail of 126 characters puts the CR at PSP:00FF, the last
    // byte before the program, so callers must keep to command_tail()'s limit.
    m.memory.write8(psp_at + TAIL_AT, uint8_t(tail.size()));
    for (size_t i = 0; i < tail.size(); ++i)
        m.memory.write8(psp_at + TAIL_AT + 1 + uint32_t(i), uint8_t(tail[i]));
    m.memory.write8(psp_at + TAIL_AT + 1 + uint32_t(tail.size()), '\r');

    const size_t needed = program_bytes_needed(image);
    if (needed > size_t(block_paragraphs) * 16) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "the program needs %zu bytes, and DOS has %u above the PSP", needed,
                      unsigned(block_paragraphs) * 16);
        m.fault(msg);
    }
    return place_program(m.memory, image, psp, block_paragraphs);
}

size_t program_bytes_needed(const ProgramImage& image) {
    // PSP, module and extra memory: a 1000-byte module asking for 10h paragraphs needs 256 + 1000
    // + 256 = 1512 bytes.
    return 0x100 + image.module.size() + size_t(image.min_extra_paragraphs) * 16;
}

CpuStart place_program(Memory& memory, const ProgramImage& image, uint16_t psp, uint16_t block_paragraphs) {
    const uint32_t psp_at = uint32_t(psp) << 4;
    const uint32_t load_at = psp_at + 0x100;  // the PSP is 100h bytes; .COM and EXE load there
    for (size_t i = 0; i < image.module.size(); ++i) memory.write8(load_at + uint32_t(i), image.module[i]);

    CpuStart start;
    start.ds = start.es = psp;
    if (image.exe) {
        // 10h paragraphs are the PSP's 100h bytes, so this segment names the same place as
        // load_at. With the PSP at 0D00h it is 0D10h, and a header CS of 2 becomes 0D12h.
        const uint16_t base = uint16_t(psp + 0x10);
        // Must follow the copy, since it adds to words already in memory. An entry listed twice
        // would have the base added twice.
        for (uint32_t at : image.relocations)
            memory.write16(load_at + at, uint16_t(memory.read16(load_at + at) + base));
        start.cs = uint16_t(base + image.cs);
        start.ip = image.ip;
        start.ss = uint16_t(base + image.ss);
        start.sp = image.sp;
    } else {
        start.cs = start.ss = psp;
        start.ip = COM_ORIGIN;
        const uint32_t block_bytes = uint32_t(block_paragraphs) * 16;
        // A block of 64 KiB or more gives FFFEh; one of 800h paragraphs (32768 bytes) gives 7FFEh.
        start.sp = uint16_t(std::min<uint32_t>(0x10000, block_bytes) - 2);
        memory.write16(psp_at + start.sp, 0x0000);  // RET at the top goes to PSP:0000, INT 20h
    }
    return start;
}

}  // namespace emu
