#include "emu/dos/dos.h"

#include <cstdio>
#include <string>

#include "emu/dos/psp.h"

namespace emu {

namespace {
constexpr uint32_t BREAK_PENDING = uint32_t(layout::DOS_SEG) << 4;  // DOS's flag, set by INT 1Bh
}  // namespace

Dos::Dos(Machine& m)
    : m_(m),
      drive_(m.settings().drive_c),
      console_(m),
      arena_(m.memory, uint16_t(m.settings().memory_kib * 64)),
      files_(m, console_, drive_),
      standard_io_(m, console_, files_) {
    const uint16_t seg = layout::DOS_SEG;
    auto add = [&](uint8_t n, const char* name, std::function<void(pc::Regs&)> body) {
        m_.set_vector(n, m_.add_routine(Owner::Dos, seg, name, std::move(body)));
    };
    add(0x20, "DOS terminate", [this](pc::Regs&) { terminate(0, NORMAL_END); });
    add(0x21, "DOS services", [this](pc::Regs& r) { int21(r); });
    add(0x22, "DOS terminate address", [](pc::Regs&) {});
    add(0x23, "DOS console break", [this](pc::Regs&) { terminate(0, BREAK_END); });
    add(0x24, "DOS critical error", [](pc::Regs& r) { r.ax = uint16_t((r.ax & 0xFF00) | 3); });  // fail
    add(0x28, "DOS idle", [](pc::Regs&) {});
    add(0x29, "DOS fast console output", [this](pc::Regs& r) {
        pc::Regs v;
        v.ax = uint16_t(0x0E00 | pc::low_byte(r.ax));
        m_.interrupt(0x10, v);
    });
    console_.set_fast_output_routine(m_.vector(0x29));
    add(0x1B, "DOS Ctrl-Break", [this](pc::Regs&) { m_.memory.write8(BREAK_PENDING, 1); });
    add(0x2F, "DOS multiplex", [](pc::Regs&) {});  // AL stays 0: not installed
    // The rest of DOS's range, 20h-3Fh, returns at once.
    const pc::FarPtr iret = m_.add_routine(Owner::Dos, seg, "DOS IRET", [](pc::Regs&) {});
    for (int n = 0x20; n < 0x40; ++n)
        if (m_.code.find(m_.vector(uint8_t(n)))->owner != Owner::Dos) m_.set_vector(uint8_t(n), iret);
}

void Dos::write_environment(uint16_t segment, const std::string& name) {
    // The variables, the empty string that ends them, a count of 1 and the program's name.
    static const char VARIABLES[] = "COMSPEC=C:\\COMMAND.COM\0PATH=C:\\\0\0\x01\0C:\\";
    const uint32_t at = uint32_t(segment) << 4;
    uint32_t n = 0;
    for (size_t i = 0; i + 1 < sizeof VARIABLES; ++i) m_.memory.write8(at + n++, uint8_t(VARIABLES[i]));
    for (char c : name) m_.memory.write8(at + n++, uint8_t(c));
    m_.memory.write8(at + n, 0);
}

void Dos::build_psp(uint16_t psp_seg, uint16_t memory_top, uint16_t parent, uint16_t environment) {
    Memory& mem = m_.memory;
    const uint32_t p = uint32_t(psp_seg) << 4;
    mem.write16(p + psp::INT_20, 0x20CD);
    mem.write16(p + psp::MEMORY_TOP, memory_top);
    for (int i = 0; i < 3; ++i) {
        const pc::FarPtr v = m_.vector(uint8_t(0x22 + i));
        mem.write16(p + psp::SAVED_22 + 4 * i, v.off);
        mem.write16(p + psp::SAVED_22 + 4 * i + 2, v.seg);
    }
    mem.write16(p + psp::PARENT, parent);
    mem.write16(p + psp::ENVIRONMENT, environment);
    mem.write8(p + psp::DOS_CALL, 0xCD);  // INT 21h, RETF
    mem.write8(p + psp::DOS_CALL + 1, 0x21);
    mem.write8(p + psp::DOS_CALL + 2, 0xCB);
    for (uint16_t fcb : {psp::FCB_1, psp::FCB_2}) {  // no drive, blank names
        mem.write8(p + fcb, 0);
        for (uint32_t i = 1; i <= 11; ++i) mem.write8(p + fcb + i, ' ');
    }
}

void Dos::start_program() {
    // The program's block (PSP and image) is owned by the program; the rest up to the top of
    // conventional memory is one free block.
    const uint16_t psp_seg = layout::PSP_SEG;
    arena_.start(psp_seg, layout::ARENA_SEG);
    arena_.set_owner(psp_seg);
    write_environment(layout::ENVIRONMENT_SEG, program_name_);
    build_psp(psp_seg, arena_.end_segment(), psp_seg, layout::ENVIRONMENT_SEG);
    files_.open_standard_handles(psp_seg);
    psp_ = psp_seg;
    transfer_address_ = pc::far_ptr(psp_seg, psp::COMMAND_TAIL);
    m_.memory.write8(BREAK_PENDING, 0);
    console_.reset();
    nesting_ = 0;
}

void Dos::stay_resident(pc::Regs& r) {
    pc::Regs keep;
    keep.es = psp_;
    keep.bx = r.dx < 6 ? 6 : r.dx;  // the PSP at least
    arena_.resize(keep);
    terminate(pc::low_byte(r.ax), RESIDENT_END);
}

void Dos::terminate(uint8_t status, uint8_t type) {
    // DOS takes back the vectors saved in the PSP, closes the program's files and frees its memory.
    const uint32_t p = uint32_t(psp_) << 4;
    for (int i = 0; i < 3; ++i)
        m_.set_vector(uint8_t(0x22 + i), pc::far_ptr(m_.memory.read16(p + psp::SAVED_22 + 4 * i + 2),
                                                     m_.memory.read16(p + psp::SAVED_22 + 4 * i)));
    return_code_ = status | type << 8;
    if (nesting_ > 0) {
        if (type != RESIDENT_END) {
            files_.close_program(psp_);
            arena_.free_owned_by(psp_);
        }
        psp_ = m_.memory.read16(p + psp::PARENT);
        files_.set_program(psp_);
        arena_.set_owner(psp_);
        throw ChildEnded{};
    }
    if (type != RESIDENT_END) {
        check_vectors_given_back();
        files_.close_program(psp_);
    }
    if (m_.on_program_end) m_.on_program_end(m_);
    throw ProgramTerminated{status, type == BREAK_END};
}

void Dos::check_vectors_given_back() {
    // The program's memory is free once it ends: a vector still pointing there sends the next
    // interrupt into whatever is loaded in its place.
    std::string left;
    for (int n = 0; n < 256; ++n) {
        if (!m_.in_program_image(m_.vector(uint8_t(n)))) continue;
        char name[8];
        std::snprintf(name, sizeof name, "%s%02Xh", left.empty() ? "" : ", ", n);
        left += name;
    }
    if (!left.empty())
        m_.rule_broken("the program ended with an interrupt vector still pointing into its own image: " +
                       left);
}

}  // namespace emu
