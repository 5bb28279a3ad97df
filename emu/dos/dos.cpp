#include "emu/dos/dos.h"

#include <cstdio>
#include <string>

namespace emu {

namespace {
constexpr uint32_t PSP_SAVED_22 = 0x0A;  // terminate, break and critical-error vectors saved in the PSP
}  // namespace

Dos::Dos(Machine& m)
    : m_(m), console_(m), arena_(m.memory, uint16_t(m.settings().memory_kib * 64)), files_(m, console_) {
    const uint16_t seg = layout::DOS_SEG;
    auto add = [&](uint8_t n, const char* name, std::function<void(pc::Regs&)> body) {
        m_.set_vector(n, m_.add_routine(Owner::Dos, seg, name, std::move(body)));
    };
    add(0x20, "DOS terminate", [this](pc::Regs&) { terminate(0, false); });
    add(0x21, "DOS services", [this](pc::Regs& r) { int21(r); });
    add(0x22, "DOS terminate address", [](pc::Regs&) {});
    add(0x23, "DOS console break", [this](pc::Regs&) { terminate(0, true); });
    add(0x24, "DOS critical error", [](pc::Regs& r) { r.ax = uint16_t((r.ax & 0xFF00) | 3); });  // fail
    add(0x28, "DOS idle", [](pc::Regs&) {});
    add(0x29, "DOS fast console output", [this](pc::Regs& r) {
        pc::Regs v;
        v.ax = uint16_t(0x0E00 | pc::low_byte(r.ax));
        m_.interrupt(0x10, v);
    });
    console_.set_fast_output_routine(m_.vector(0x29));
    add(0x1B, "DOS Ctrl-Break", [this](pc::Regs&) {
        m_.memory.write8(uint32_t(layout::DOS_SEG) << 4, 1);  // DOS's break-pending flag
    });
    add(0x2F, "DOS multiplex", [](pc::Regs&) {});  // AL stays 0: not installed
}

void Dos::start_program() {
    // The program's block (PSP and image) is owned by the program; the rest up to the top of
    // conventional memory is one free block.
    Memory& mem = m_.memory;
    const uint16_t psp = layout::PSP_SEG;
    arena_.start(psp, layout::ARENA_SEG);
    const uint32_t p = uint32_t(psp) << 4;
    mem.write16(p, 0x20CD);  // INT 20h
    mem.write16(p + 2, arena_.end_segment());
    for (int i = 0; i < 3; ++i) {
        const pc::FarPtr v = m_.vector(uint8_t(0x22 + i));
        mem.write16(p + PSP_SAVED_22 + 4 * i, v.off);
        mem.write16(p + PSP_SAVED_22 + 4 * i + 2, v.seg);
    }
    mem.write8(uint32_t(layout::DOS_SEG) << 4, 0);
    console_.reset();
}

// --- the function dispatcher -------------------------------------------------------------------

void Dos::int21(pc::Regs& r) {
    m_.sti();
    r.flags &= uint16_t(~pc::FLAG_CARRY);
    const uint8_t fn = pc::high_byte(r.ax);
    switch (fn) {
        case 0x02:
            console_.put_char(r);
            break;
        case 0x06:
            console_.direct_io(r);
            break;
        case 0x08:
            console_.read_no_echo(r);
            break;
        case 0x09:
            console_.write_string(r);
            break;
        case 0x0B:
            console_.input_status(r);
            break;
        case 0x25:
            m_.set_vector(pc::low_byte(r.ax), pc::far_ptr(r.ds, r.dx));
            break;
        case 0x30:  // version 6.22: major in AL, minor in AH
            r.ax = 0x1606;
            r.bx = 0;
            r.cx = 0;
            break;
        case 0x35: {
            const pc::FarPtr v = m_.vector(pc::low_byte(r.ax));
            r.es = v.seg;
            r.bx = v.off;
            break;
        }
        case 0x3D:
            files_.open(r);
            break;
        case 0x3E:
            files_.close(r);
            break;
        case 0x3F:
            files_.read(r);
            break;
        case 0x40:
            files_.write(r);
            break;
        case 0x48:
            arena_.allocate(r);
            break;
        case 0x49:
            arena_.release(r);
            break;
        case 0x4A:
            arena_.resize(r);
            break;
        case 0x4C:
            terminate(pc::low_byte(r.ax), false);
            break;
        case 0x4D:
            r.ax = uint16_t(return_code_ & 0xFF);
            break;
        default:
            dos_fail(r, dos_error::INVALID_FUNCTION);
            break;
    }
}

void Dos::terminate(int status, bool by_break) {
    // DOS takes back the vectors saved in the PSP, closes the program's files and frees its memory.
    const uint32_t p = uint32_t(layout::PSP_SEG) << 4;
    for (int i = 0; i < 3; ++i)
        m_.set_vector(uint8_t(0x22 + i), pc::far_ptr(m_.memory.read16(p + PSP_SAVED_22 + 4 * i + 2),
                                                     m_.memory.read16(p + PSP_SAVED_22 + 4 * i)));
    check_vectors_given_back();
    files_.close_all();
    return_code_ = status & 0xFF;
    if (m_.on_program_end) m_.on_program_end(m_);
    throw ProgramTerminated{return_code_, by_break};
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
