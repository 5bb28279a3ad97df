#include "emu/dos/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "emu/bios/bios.h"
#include "emu/dos/far_bytes.h"
#include "emu/dos/psp.h"

namespace emu {

namespace {
constexpr uint8_t NORMAL_END = 0, BREAK_END = 1, RESIDENT_END = 3;
constexpr uint32_t BREAK_PENDING = uint32_t(layout::DOS_SEG) << 4;  // DOS's flag, set by INT 1Bh
// The date a run starts at (the clock in the BIOS counts from its midnight): a fixed one, so that
// runs repeat. Monday, 2 January 1995.
constexpr int START_YEAR = 1995, START_MONTH = 1, START_DAY = 2, START_WEEKDAY = 1;
constexpr uint32_t TICKS_PER_HOUR = 65543;  // 1193180 / 65536 Hz, as DOS converts the count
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

// --- the function dispatcher -------------------------------------------------------------------

void Dos::int21(pc::Regs& r) {
    m_.sti();
    const uint16_t caller_flags = r.flags;
    r.flags &= uint16_t(~pc::FLAG_CARRY);
    const uint8_t fn = pc::high_byte(r.ax);
    const uint8_t al = pc::low_byte(r.ax);
    switch (fn) {
        case 0x00:
            terminate(0, NORMAL_END);
            break;
        case 0x01:
            standard_io_.read_with_echo(r);
            break;
        case 0x02:
            standard_io_.put_char(r);
            break;
        case 0x06:
            standard_io_.direct_io(r);
            break;
        case 0x07:
            standard_io_.read_raw(r);
            break;
        case 0x08:
            standard_io_.read_no_echo(r);
            break;
        case 0x09:
            standard_io_.write_string(r);
            break;
        case 0x0A:
            standard_io_.read_line(r);
            break;
        case 0x0B:
            standard_io_.input_status(r);
            break;
        case 0x0C:
            standard_io_.flush_then(r);
            break;
        case 0x0E:
        case 0x19:
        case 0x39:
        case 0x3A:
        case 0x3B:
        case 0x47:
            drive_and_folders(r);
            break;
        case 0x1A:
            transfer_address_ = pc::far_ptr(r.ds, r.dx);
            break;
        case 0x25:
            m_.set_vector(al, pc::far_ptr(r.ds, r.dx));
            break;
        case 0x2A:
        case 0x2B:
        case 0x2C:
        case 0x2D:
            date_and_time(r);
            break;
        case 0x2F:
            r.es = transfer_address_.seg;
            r.bx = transfer_address_.off;
            break;
        case 0x30:  // DOS 5.00, MS-DOS's OEM number
            r.ax = 0x0005;
            r.bx = 0xFF00;
            r.cx = 0;
            break;
        case 0x31:
            stay_resident(r);
            break;
        case 0x33:
            if (al == 0x00) {
                r.dx = uint16_t((r.dx & 0xFF00) | (break_checking_ ? 1 : 0));
            } else if (al == 0x01) {
                break_checking_ = pc::low_byte(r.dx) != 0;
            } else if (al == 0x05) {
                r.dx = uint16_t((r.dx & 0xFF00) | 3);  // booted from C:
            } else if (al == 0x06) {
                r.bx = 0x0005;
                r.dx = 0;
            } else {
                r.ax = uint16_t((r.ax & 0xFF00) | 0xFF);
            }
            break;
        case 0x35: {
            const pc::FarPtr v = m_.vector(al);
            r.es = v.seg;
            r.bx = v.off;
            break;
        }
        case 0x3C:
            files_.create(r);
            break;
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
        case 0x41:
            files_.remove(r);
            break;
        case 0x42:
            files_.seek(r);
            break;
        case 0x43:
            files_.attributes(r);
            break;
        case 0x44:
            files_.device_control(r);
            break;
        case 0x45:
            files_.duplicate(r);
            break;
        case 0x46:
            files_.force_duplicate(r);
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
        case 0x4B:
            exec(r);
            break;
        case 0x4C:
            terminate(al, NORMAL_END);
            break;
        case 0x4D:
            r.ax = uint16_t(return_code_);
            break;
        case 0x50:
            psp_ = r.bx;
            files_.set_program(psp_);
            arena_.set_owner(psp_);
            break;
        case 0x51:
        case 0x62:
            r.bx = psp_;
            break;
        case 0x5B:
            files_.create_new(r);
            break;
        default:  // as DOSBox: AL = 0, the flags as they were
            r.ax &= 0xFF00;
            r.flags = uint16_t((r.flags & ~pc::FLAG_CARRY) | (caller_flags & pc::FLAG_CARRY));
            break;
    }
}

void Dos::drive_and_folders(pc::Regs& r) {
    const uint8_t fn = pc::high_byte(r.ax);
    switch (fn) {
        case 0x0E:  // select a drive: C: is the only one; AL = the drives there could be
            r.ax = uint16_t((r.ax & 0xFF00) | 26);
            return;
        case 0x19:
            r.ax = uint16_t((r.ax & 0xFF00) | 2);
            return;
        case 0x47: {
            const uint8_t drive = pc::low_byte(r.dx);
            if (drive != 0 && drive != 3) {
                dos_fail(r, dos_error::INVALID_DRIVE);
                return;
            }
            const std::string path = drive_.current_directory();
            copy_to_far(m_.memory, r.ds, r.si, reinterpret_cast<const uint8_t*>(path.c_str()),
                        path.size() + 1);
            r.ax = 0x0100;
            return;
        }
        default:
            break;
    }
    const std::string name = read_asciiz(m_.memory, r.ds, r.dx);
    if (fn == 0x3B) {
        if (const uint16_t error = drive_.change_directory(name)) dos_fail(r, error);
        return;
    }
    const DosDrive::Place place = drive_.find(name);
    if (place.error) {
        dos_fail(r, place.error == dos_error::FILE_NOT_FOUND ? dos_error::PATH_NOT_FOUND : place.error);
        return;
    }
    const int at = place.folder >= 0 ? place.folder : AT_FDCWD;
    if (fn == 0x39) {  // make a folder
        if (place.exists || ::mkdirat(at, place.name.c_str(), 0755) != 0)
            dos_fail(r, dos_error::ACCESS_DENIED);
        return;
    }
    // 3Ah: remove an empty folder, never the current one
    if (!place.exists || !S_ISDIR(place.st.st_mode)) {
        dos_fail(r, dos_error::PATH_NOT_FOUND);
        return;
    }
    if (::unlinkat(at, place.name.c_str(), AT_REMOVEDIR) != 0) dos_fail(r, dos_error::ACCESS_DENIED);
}

void Dos::date_and_time(pc::Regs& r) {
    const uint32_t ticks = m_.bios().tick_count();
    switch (pc::high_byte(r.ax)) {
        case 0x2A:
            r.cx = START_YEAR;
            r.dx = uint16_t(START_MONTH << 8 | START_DAY);
            r.ax = uint16_t((r.ax & 0xFF00) | START_WEEKDAY);
            return;
        case 0x2C: {
            const uint32_t hours = ticks / TICKS_PER_HOUR;
            const uint64_t hundredths = (uint64_t(ticks % TICKS_PER_HOUR) * 360000) / TICKS_PER_HOUR;
            r.cx = uint16_t(hours << 8 | (hundredths / 6000));
            r.dx = uint16_t((hundredths % 6000) / 100 << 8 | (hundredths % 100));
            return;
        }
        case 0x2D: {  // the time is set in the BIOS's count
            const uint8_t h = pc::high_byte(r.cx), mi = pc::low_byte(r.cx), s = pc::high_byte(r.dx),
                          c = pc::low_byte(r.dx);
            if (h > 23 || mi > 59 || s > 59 || c > 99) {
                r.ax = uint16_t((r.ax & 0xFF00) | 0xFF);
                return;
            }
            const uint64_t hundredths = ((uint64_t(h) * 60 + mi) * 60 + s) * 100 + c;
            const uint32_t count = uint32_t(hundredths * TICKS_PER_HOUR / 360000);
            pc::Regs set;
            set.ax = 0x0100;
            set.cx = uint16_t(count >> 16);
            set.dx = uint16_t(count);
            m_.interrupt(0x1A, set);
            r.ax &= 0xFF00;
            return;
        }
        default:  // 2Bh: the date is kept as it is
            r.ax &= 0xFF00;
            return;
    }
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
