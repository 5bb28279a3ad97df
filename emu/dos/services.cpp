// INT 21h: the function in AH picks its service from one table; each service is a small function
// of the part of DOS it belongs to (standard_io, files, memory_arena, folders, date_time, exec),
// or of the kernel here when it is about the running program or the vectors.
#include <array>

#include "emu/dos/dos.h"

namespace emu {

const Dos::ServiceEntry Dos::SERVICES[] = {
        {0x00, [](Dos& d, pc::Regs&) { d.terminate(0, NORMAL_END); }},
        {0x01, [](Dos& d, pc::Regs& r) { d.standard_io_.read_with_echo(r); }},
        {0x02, [](Dos& d, pc::Regs& r) { d.standard_io_.put_char(r); }},
        {0x06, [](Dos& d, pc::Regs& r) { d.standard_io_.direct_io(r); }},
        {0x07, [](Dos& d, pc::Regs& r) { d.standard_io_.read_raw(r); }},
        {0x08, [](Dos& d, pc::Regs& r) { d.standard_io_.read_no_echo(r); }},
        {0x09, [](Dos& d, pc::Regs& r) { d.standard_io_.write_string(r); }},
        {0x0A, [](Dos& d, pc::Regs& r) { d.standard_io_.read_line(r); }},
        {0x0B, [](Dos& d, pc::Regs& r) { d.standard_io_.input_status(r); }},
        {0x0C, [](Dos& d, pc::Regs& r) { d.standard_io_.flush_then(r); }},
        // Select a drive: C: is the only one; AL = the drives there could be.
        {0x0E, [](Dos&, pc::Regs& r) { r.ax = uint16_t((r.ax & 0xFF00) | 26); }},
        {0x19, [](Dos&, pc::Regs& r) { r.ax = uint16_t((r.ax & 0xFF00) | 2); }},  // C:
        {0x1A, [](Dos& d, pc::Regs& r) { d.transfer_address_ = pc::far_ptr(r.ds, r.dx); }},
        {0x25, [](Dos& d, pc::Regs& r) { d.m_.set_vector(pc::low_byte(r.ax), pc::far_ptr(r.ds, r.dx)); }},
        {0x2A, [](Dos& d, pc::Regs& r) { d.date(r); }},
        {0x2B, [](Dos&, pc::Regs& r) { r.ax &= 0xFF00; }},  // the date is kept as it is
        {0x2C, [](Dos& d, pc::Regs& r) { d.time(r); }},
        {0x2D, [](Dos& d, pc::Regs& r) { d.set_time(r); }},
        {0x2F,
         [](Dos& d, pc::Regs& r) {
             r.es = d.transfer_address_.seg;
             r.bx = d.transfer_address_.off;
         }},
        {0x30, [](Dos& d, pc::Regs& r) { d.version(r); }},
        {0x31, [](Dos& d, pc::Regs& r) { d.stay_resident(r); }},
        {0x33, [](Dos& d, pc::Regs& r) { d.break_flag(r); }},
        {0x35, [](Dos& d, pc::Regs& r) { d.get_vector(r); }},
        {0x39, [](Dos& d, pc::Regs& r) { d.make_folder(r); }},
        {0x3A, [](Dos& d, pc::Regs& r) { d.remove_folder(r); }},
        {0x3B, [](Dos& d, pc::Regs& r) { d.change_folder(r); }},
        {0x3C, [](Dos& d, pc::Regs& r) { d.files_.create(r); }},
        {0x3D, [](Dos& d, pc::Regs& r) { d.files_.open(r); }},
        {0x3E, [](Dos& d, pc::Regs& r) { d.files_.close(r); }},
        {0x3F, [](Dos& d, pc::Regs& r) { d.files_.read(r); }},
        {0x40, [](Dos& d, pc::Regs& r) { d.files_.write(r); }},
        {0x41, [](Dos& d, pc::Regs& r) { d.files_.remove(r); }},
        {0x42, [](Dos& d, pc::Regs& r) { d.files_.seek(r); }},
        {0x43, [](Dos& d, pc::Regs& r) { d.files_.attributes(r); }},
        {0x44, [](Dos& d, pc::Regs& r) { d.files_.device_control(r); }},
        {0x45, [](Dos& d, pc::Regs& r) { d.files_.duplicate(r); }},
        {0x46, [](Dos& d, pc::Regs& r) { d.files_.force_duplicate(r); }},
        {0x47, [](Dos& d, pc::Regs& r) { d.current_folder(r); }},
        {0x48, [](Dos& d, pc::Regs& r) { d.arena_.allocate(r); }},
        {0x49, [](Dos& d, pc::Regs& r) { d.arena_.release(r); }},
        {0x4A, [](Dos& d, pc::Regs& r) { d.arena_.resize(r); }},
        {0x4B, [](Dos& d, pc::Regs& r) { d.exec(r); }},
        {0x4C, [](Dos& d, pc::Regs& r) { d.terminate(pc::low_byte(r.ax), NORMAL_END); }},
        {0x4D, [](Dos& d, pc::Regs& r) { r.ax = uint16_t(d.return_code_); }},
        {0x50, [](Dos& d, pc::Regs& r) { d.set_psp(r); }},
        {0x51, [](Dos& d, pc::Regs& r) { r.bx = d.psp_; }},
        {0x5B, [](Dos& d, pc::Regs& r) { d.files_.create_new(r); }},
        {0x62, [](Dos& d, pc::Regs& r) { r.bx = d.psp_; }},
};

void Dos::int21(pc::Regs& r) {
    // The entries by function number, made once.
    static const std::array<Service, 256> by_function = [] {
        std::array<Service, 256> table{};
        for (const ServiceEntry& e : SERVICES) table[e.function] = e.service;
        return table;
    }();
    m_.sti();
    const Service service = by_function[pc::high_byte(r.ax)];
    if (!service) {  // as DOSBox: AL = 0, the flags as they were
        r.ax &= 0xFF00;
        return;
    }
    r.flags &= uint16_t(~pc::FLAG_CARRY);
    service(*this, r);
}

void Dos::get_vector(pc::Regs& r) {
    const pc::FarPtr v = m_.vector(pc::low_byte(r.ax));
    r.es = v.seg;
    r.bx = v.off;
}

void Dos::version(pc::Regs& r) {  // DOS 5.00, MS-DOS's OEM number
    r.ax = 0x0005;
    r.bx = 0xFF00;
    r.cx = 0;
}

void Dos::break_flag(pc::Regs& r) {
    switch (pc::low_byte(r.ax)) {
        case 0x00:
            r.dx = uint16_t((r.dx & 0xFF00) | (break_checking_ ? 1 : 0));
            return;
        case 0x01:
            break_checking_ = pc::low_byte(r.dx) != 0;
            return;
        case 0x05:
            r.dx = uint16_t((r.dx & 0xFF00) | 3);  // booted from C:
            return;
        case 0x06:  // the true version: 5.00
            r.bx = 0x0005;
            r.dx = 0;
            return;
        default:
            r.ax = uint16_t((r.ax & 0xFF00) | 0xFF);
            return;
    }
}

void Dos::set_psp(pc::Regs& r) {
    psp_ = r.bx;
    files_.set_program(psp_);
    arena_.set_owner(psp_);
}

}  // namespace emu
