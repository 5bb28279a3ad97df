#include "emu/cpu/cpu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "emu/cpu/instruction_set.h"
#include "lazy/x86emu_library.h"

namespace emu {

namespace {

// Calls from firmware into the program's code return here; no routine is ever at offset 0.
constexpr pc::FarPtr RETURN_TO_FIRMWARE{0x0000, layout::BIOS_SEG};
// With A20 off the 64 KiB above 1 MiB wrap to 0 (FFFF:0010 is 0000:0000).
constexpr uint32_t ADDRESSABLE_BYTES = MEMORY_BYTES + 0x10000;
constexpr uint32_t RESTORED_FLAGS = F_IF | F_TF;  // what IRET takes back from the stack

Cpu& cpu_of(x86emu_t* core) {
    return *static_cast<Cpu*>(core->_private);
}

unsigned access_bytes(unsigned type) {
    switch (type & 0xFF) {
        case X86EMU_MEMIO_16:
            return 2;
        case X86EMU_MEMIO_32:
            return 4;
        default:
            return 1;
    }
}

unsigned memory_handler(x86emu_t* core, u32 addr, u32* value, unsigned type) {
    // The common case in a few instructions: a read, fetch or write of plain memory below 1 MiB,
    // not into the vector table (the host is little-endian, as the PC is). Everything else is a
    // call that this one ends with.
    if (addr <= MEMORY_BYTES - 4) [[likely]] {
        uint8_t* const p = cpu_of(core).ram() + addr;
        // The core fetches an instruction a byte at a time: most calls are this one.
        if (type == (X86EMU_MEMIO_X | X86EMU_MEMIO_8)) [[likely]] {
            *value = *p;
            return 0;
        }
        switch (type) {
            case X86EMU_MEMIO_R | X86EMU_MEMIO_8:
                *value = *p;
                return 0;
            case X86EMU_MEMIO_X | X86EMU_MEMIO_16:
            case X86EMU_MEMIO_R | X86EMU_MEMIO_16: {
                uint16_t v;
                std::memcpy(&v, p, 2);
                *value = v;
                return 0;
            }
            case X86EMU_MEMIO_X | X86EMU_MEMIO_32:
            case X86EMU_MEMIO_R | X86EMU_MEMIO_32:
                std::memcpy(value, p, 4);
                return 0;
            case X86EMU_MEMIO_W | X86EMU_MEMIO_8:
                if (addr < VECTOR_TABLE_BYTES) break;
                *p = uint8_t(*value);
                return 0;
            case X86EMU_MEMIO_W | X86EMU_MEMIO_16:
                if (addr < VECTOR_TABLE_BYTES) break;
                {
                    const uint16_t v = uint16_t(*value);
                    std::memcpy(p, &v, 2);
                }
                return 0;
            case X86EMU_MEMIO_W | X86EMU_MEMIO_32:
                if (addr < VECTOR_TABLE_BYTES) break;
                std::memcpy(p, value, 4);
                return 0;
            default:
                break;
        }
    }
    return cpu_of(core).memory_or_port(addr, value, type);
}
int interrupt_handler(x86emu_t* core, u8 n, unsigned type) {
    return cpu_of(core).software_interrupt(n, type);
}
int code_handler(x86emu_t* core) {
    return cpu_of(core).before_instruction();
}

void set_segment(x86emu_t* core, int index, uint16_t value) {
    host::x86emu().x86emu_set_seg_register(core, core->x86.seg + index, value);
}

}  // namespace

Cpu::Cpu(Machine& m, CpuTiming timing)
    : m_(m), timing_(timing), instructions_(instruction_table(m.settings().cpu)), ram_(m.memory.data()) {
    std::string why;
    if (!host::load_x86emu(why)) throw std::runtime_error(why);
    core_ = host::x86emu().x86emu_new(X86EMU_PERM_RWX, X86EMU_PERM_RW);
    core_->_private = this;
    // Every access, fetches included, goes through memory_or_port to the machine's memory.
    host::x86emu().x86emu_set_memio_handler(core_, memory_handler);
    host::x86emu().x86emu_set_intr_handler(core_, interrupt_handler);
    host::x86emu().x86emu_set_code_handler(core_, code_handler);
    m_.foreign_code = this;
}

Cpu::~Cpu() {
    if (m_.foreign_code == this) m_.foreign_code = nullptr;
    host::x86emu().x86emu_done(core_);
}

uint64_t Cpu::instructions() const {
    return core_->x86.R_TSC;
}

pc::Regs Cpu::regs() const {
    const auto& x = core_->x86;
    pc::Regs r;
    r.ax = x.R_AX;
    r.bx = x.R_BX;
    r.cx = x.R_CX;
    r.dx = x.R_DX;
    r.si = x.R_SI;
    r.di = x.R_DI;
    r.ds = x.R_DS;
    r.es = x.R_ES;
    r.flags = uint16_t(x.R_FLG);
    return r;
}

void Cpu::set_regs(const pc::Regs& r) {
    auto& x = core_->x86;
    x.R_AX = r.ax;
    x.R_BX = r.bx;
    x.R_CX = r.cx;
    x.R_DX = r.dx;
    x.R_SI = r.si;
    x.R_DI = r.di;
    set_segment(core_, R_DS_INDEX, r.ds);
    set_segment(core_, R_ES_INDEX, r.es);
}

void Cpu::set_stack(uint16_t ss, uint16_t sp) {
    set_segment(core_, R_SS_INDEX, ss);
    core_->x86.R_ESP = sp;
}

pc::FarPtr Cpu::ip() const {
    return pc::FarPtr{core_->x86.R_IP, core_->x86.R_CS};
}

void Cpu::jump(pc::FarPtr to) {
    set_segment(core_, R_CS_INDEX, to.seg);
    core_->x86.R_EIP = to.off;
}

void Cpu::push16(uint16_t v) {
    auto& x = core_->x86;
    x.R_SP = uint16_t(x.R_SP - 2);
    m_.memory.write16(pc::linear(pc::far_ptr(x.R_SS, x.R_SP)), v);
}

uint16_t Cpu::pop16() {
    auto& x = core_->x86;
    const uint16_t v = m_.memory.read16(pc::linear(pc::far_ptr(x.R_SS, x.R_SP)));
    x.R_SP = uint16_t(x.R_SP + 2);
    return v;
}

void Cpu::fault_here(const std::string& what) {
    char at[40];
    std::snprintf(at, sizeof at, " (the processor at %04X:%04X)", ip().seg, ip().off);
    m_.fault(what + at);
}

void Cpu::sync_time() {
    const uint64_t done = core_->x86.R_TSC;
    const uint64_t fresh = done - timed_instructions_;
    timed_instructions_ = done;
    if (fresh) m_.advance(TimeNs(fresh) * timing_.instruction_ns);
}

// --- the core's handlers ------------------------------------------------------------------------

unsigned Cpu::memory_or_port(uint32_t addr, uint32_t* value, unsigned type) {
    const unsigned kind = type & ~0xFFu;
    const unsigned bytes_n = access_bytes(type);
    try {
        if (kind == X86EMU_MEMIO_I || kind == X86EMU_MEMIO_O) {
            // The ISA bus moves a byte per cycle; a word access is two of them, low port first.
            sync_time();
            uint32_t v = kind == X86EMU_MEMIO_O ? *value : 0;
            for (unsigned i = 0; i < bytes_n; ++i) {
                const uint16_t port = uint16_t(addr + i);
                m_.advance(m_.settings().io_cost_ns);
                if (kind == X86EMU_MEMIO_I) {
                    const uint8_t b = m_.io.read(port);
                    if (m_.trace) m_.trace->port_in(m_.now(), port, b);
                    v |= uint32_t(b) << (8 * i);
                } else {
                    const uint8_t b = uint8_t(v >> (8 * i));
                    if (m_.trace) m_.trace->port_out(m_.now(), port, b);
                    m_.io.write(port, b);
                }
            }
            if (kind == X86EMU_MEMIO_I) *value = v;
            return 0;
        }
        if (addr >= ADDRESSABLE_BYTES || addr + bytes_n > ADDRESSABLE_BYTES) {
            char msg[96];
            std::snprintf(msg, sizeof msg, "a memory access at %08X, beyond what real mode addresses",
                          unsigned(addr));
            fault_here(msg);
        }
        // The machine's memory itself (the library's own handler would keep access statistics
        // in memory of its own).
        uint8_t* const bytes = m_.memory.data();
        if (kind == X86EMU_MEMIO_W) {
            for (unsigned i = 0; i < bytes_n; ++i)
                bytes[(addr + i) & ADDRESS_MASK] = uint8_t(*value >> (8 * i));
        } else {
            uint32_t v = 0;
            for (unsigned i = 0; i < bytes_n; ++i) v |= uint32_t(bytes[(addr + i) & ADDRESS_MASK]) << (8 * i);
            *value = v;
        }
        if (kind == X86EMU_MEMIO_W && (addr & ADDRESS_MASK) < VECTOR_TABLE_BYTES &&
            m_.memory.on_vector_write) {
            sync_time();
            for (unsigned i = 0; i < bytes_n; ++i) {
                const uint32_t a = (addr + i) & ADDRESS_MASK;
                if (a < VECTOR_TABLE_BYTES) m_.memory.on_vector_write(uint8_t(a / 4));
            }
        }
        return 0;
    } catch (...) {
        failure_ = std::current_exception();
        stop_ = Stop::Error;
        host::x86emu().x86emu_stop(core_);
        if (kind != X86EMU_MEMIO_W && kind != X86EMU_MEMIO_O) *value = 0xFFFFFFFFu;
        return 0;
    }
}

int Cpu::software_interrupt(uint8_t n, unsigned type) {
    if ((type & 0xFF) == INTR_TYPE_FAULT && n == 6 && m_.in_firmware(m_.vector(6))) {
        // An opcode the core itself does not know (the class check lets through what a 386 has).
        try {
            fault_here(
                "the core cannot run the instruction here: invalid opcode, and no handler of the "
                "program's takes it");
        } catch (...) {
            failure_ = std::current_exception();
            stop_ = Stop::Error;
            host::x86emu().x86emu_stop(core_);
        }
        return 1;
    }
    if (type & INTR_TYPE_SOFT) {
        // An INT instruction of the program: traced, then vectored by the core itself.
        try {
            sync_time();
            if (m_.trace) m_.trace->soft_int(m_.now(), n, regs());
        } catch (...) {
            failure_ = std::current_exception();
            stop_ = Stop::Error;
            host::x86emu().x86emu_stop(core_);
        }
    }
    return 0;  // the core pushes the flags and the return address and jumps through the vector
}

// A far CALL, direct (9Ah) or through memory (FFh /3), after any prefixes.
bool is_far_call(const uint8_t* memory, uint32_t at) {
    for (int prefixes = 0; prefixes < 4; ++prefixes, ++at) {
        const uint8_t b = memory[at & ADDRESS_MASK];
        switch (b) {
            case 0x26:
            case 0x2E:
            case 0x36:
            case 0x3E:
            case 0x64:
            case 0x65:
            case 0x66:
            case 0x67:
                continue;
            case 0x9A:
                return true;
            case 0xFF:
                return ((memory[(at + 1) & ADDRESS_MASK] >> 3) & 7) == 3;
            default:
                return false;
        }
    }
    return false;
}

int Cpu::before_instruction() {
    const auto& x = core_->x86;
    if (far_call_made_) [[unlikely]] {
        if (far_call_arrived()) return 1;
    }
    const uint16_t offset = x.R_IP;
    const uint32_t at = (uint32_t(x.R_CS) << 4) + offset;
    if (m_.in_firmware(at)) [[unlikely]] {
        stop_ = Stop::Firmware;
        return 1;
    }
    if ((x.R_EFLG & F_IF) && m_.pics.intr()) [[unlikely]] {
        stop_ = Stop::Interrupt;
        return 1;
    }
    // Below the video memory and short of the segment's end the bytes the table looks at (four at
    // most) follow one another; at the end, where they wrap within the segment, the decoder decides.
    const uint8_t* const code = ram_ + at;
    const bool allowed =
        offset <= 0xFFFC && quickly_allowed(instructions_, [code](int i) { return code[i]; });
    if (!allowed && class_stop()) [[unlikely]]
        return 1;
    if (m_.trace) [[unlikely]] {
        far_call_made_ = is_far_call(ram_, at);
        far_call_from_ = x.R_CS;
    }
    return 0;
}

// The far call just made has arrived: the trace shows it with its target and registers, when it
// goes to another segment (the driver, the BIOS, a routine's entry). A far call within the caller's
// own segment is that code's own plumbing (SRND.COM's INT n stubs). True when the core must stop.
bool Cpu::far_call_arrived() {
    far_call_made_ = false;
    if (!m_.trace || core_->x86.R_CS == far_call_from_) return false;
    try {
        sync_time();
        m_.trace->far_call(m_.now(), ip(), regs());
    } catch (...) {
        failure_ = std::current_exception();
        stop_ = Stop::Error;
        return true;
    }
    return false;
}

// The instruction at CS:IP is one the class does not have, or one the core runs as a later class
// would (PUSH SP on an 8086): stops the core before it.
bool Cpu::class_stop() {
    const auto& x = core_->x86;
    const uint32_t base = uint32_t(x.R_CS) << 4;
    const CpuClass cls = m_.settings().cpu;
    const uint8_t first = ram_[(base + x.R_IP) & ADDRESS_MASK];
    if (cls == CpuClass::I8086 && first == 0x54) {
        stop_ = Stop::PushSp8086;
        return true;
    }
    if ((first == 0x9C && cls != CpuClass::I80286) || (first == 0x9D && cls == CpuClass::I80386)) {
        stop_ = first == 0x9C ? Stop::Pushf : Stop::Popf;
        return true;
    }
    const MissingInstruction missing = instruction_missing(cls, ram_, base, x.R_IP);
    if (!missing.missing) {
        note_string_repeat();
        return false;
    }
    uint8_t code[LONGEST_INSTRUCTION];
    for (int i = 0; i < LONGEST_INSTRUCTION; ++i)
        code[i] = ram_[(base + uint16_t(x.R_IP + i)) & ADDRESS_MASK];
    stop_ = Stop::Invalid;
    missing_text_ = missing_instruction_text(cls, missing, code, ip());
    return true;
}

// A REP, REPE or REPNE string instruction: the core runs all its rounds as one instruction, where
// a processor takes each as one (a 386's REP MOVSB is 4 clocks a byte). The run stops after it, and
// charge_string_repeat() counts the rounds it took from CX (ECX with an address-size prefix), which
// for REPE/REPNE CMPS and SCAS ends where the data did.
void Cpu::note_string_repeat() {
    const auto& x = core_->x86;
    const uint32_t base = uint32_t(x.R_CS) << 4;
    bool repeat = false, wide = false;
    uint8_t op = 0;
    for (int i = 0; i < LONGEST_INSTRUCTION; ++i) {
        op = ram_[(base + uint16_t(x.R_IP + i)) & ADDRESS_MASK];
        if (op == 0xF2 || op == 0xF3)
            repeat = true;
        else if (op == 0x67)
            wide = true;
        else if (op != 0x26 && op != 0x2E && op != 0x36 && op != 0x3E && op != 0x64 && op != 0x65 &&
                 op != 0x66 && op != 0xF0)
            break;
    }
    const bool string_op =
        (op >= 0x6C && op <= 0x6F) || (op >= 0xA4 && op <= 0xA7) || (op >= 0xAA && op <= 0xAF);
    const uint32_t count = wide ? x.R_ECX : x.R_CX;
    if (!repeat || !string_op || count <= 1) return;
    repeat_wide_ = wide;
    repeat_count_ = count;
    core_->max_instr = x.R_TSC + 1;
}

void Cpu::charge_string_repeat() {
    auto& x = core_->x86;
    const uint32_t left = repeat_wide_ ? x.R_ECX : x.R_CX;
    const uint32_t rounds = repeat_count_ - left;
    if (rounds > 1) x.R_TSC += rounds - 1;
    repeat_count_ = 0;
}

void Cpu::invalid_opcode() {
    // A 286 or 386 raises INT 6 with the faulting instruction's address; a program of its own that
    // takes it (a processor test) goes on, the BIOS's would return to the same instruction for good.
    const pc::FarPtr handler = m_.vector(6);
    if (m_.settings().cpu == CpuClass::I8086 || m_.in_firmware(handler)) m_.fault(missing_text_);
    auto& x = core_->x86;
    push16(uint16_t(x.R_FLG));
    push16(x.R_CS);
    push16(x.R_IP);
    jump(handler);
    x.R_EFLG &= ~uint32_t(F_IF | F_TF);
    m_.load_flags(uint16_t(x.R_FLG));
}

// FLAGS' bits 12-15 as each class has them in real mode: always set on an 8086, always clear on a
// 286, IOPL and NT as POPF left them on a 386 (bit 15 clear). The core keeps none of them.
constexpr uint16_t HIGH_FLAGS = 0xF000, IOPL_NT = 0x7000;

void Cpu::pushf() {
    auto& x = core_->x86;
    const uint16_t high = m_.settings().cpu == CpuClass::I8086 ? HIGH_FLAGS : high_flags_;
    push16(uint16_t((x.R_FLG & ~HIGH_FLAGS) | high));
    x.R_IP = uint16_t(x.R_IP + 1);
    ++x.R_TSC;
}

void Cpu::popf() {
    auto& x = core_->x86;
    const uint16_t f = pop16();
    high_flags_ = f & IOPL_NT;
    x.R_EFLG = (x.R_EFLG & ~uint32_t(0xFFFF)) | (f & F_MSK) | F_ALWAYS_ON;
    x.R_IP = uint16_t(x.R_IP + 1);
    ++x.R_TSC;
    m_.load_flags(uint16_t(x.R_FLG));
}

void Cpu::push_sp_8086() {
    // An 8086 pushes SP as it is after the decrement.
    auto& x = core_->x86;
    push16(uint16_t(x.R_SP - 2));
    x.R_IP = uint16_t(x.R_IP + 1);
    ++x.R_TSC;
}

// --- running --------------------------------------------------------------------------------------

void Cpu::run(const CpuStart& start) {
    auto& x = core_->x86;
    set_segment(core_, R_SS_INDEX, start.ss);
    x.R_ESP = start.sp;
    set_segment(core_, R_DS_INDEX, start.ds);
    set_segment(core_, R_ES_INDEX, start.es);
    jump(pc::FarPtr{start.ip, start.cs});
    x.R_EFLG = 0x0002 | (m_.flags() & F_IF);
    m_.load_flags(uint16_t(x.R_EFLG));
    timed_instructions_ = x.R_TSC;
    execute();
    fault_here("the program returned to the machine without ending through DOS");
}

void Cpu::run_program(const ProgramStart& start) {
    auto& x = core_->x86;
    const auto saved_gen = x.gen;
    const auto saved_spc = x.spc;
    uint16_t saved_seg[6];
    for (int i = 0; i < 6; ++i) saved_seg[i] = x.seg[i].sel;
    const int saved_depth = depth_;
    auto give_back = [&] {
        x.gen = saved_gen;
        x.spc = saved_spc;
        for (int i = 0; i < 6; ++i) set_segment(core_, i, saved_seg[i]);
        depth_ = saved_depth;
        far_call_made_ = false;
    };
    // The child is a program of its own: no call from firmware is open inside it.
    depth_ = 0;
    try {
        run(start);
    } catch (...) {
        give_back();
        throw;
    }
}

void Cpu::execute() {
    auto& x = core_->x86;
    for (;;) {
        // Run no further than the next device event, so that its interrupt is taken on time.
        uint64_t budget = timing_.batch_instructions;
        const TimeNs due = m_.scheduler.next_due();
        if (due != NEVER)
            budget = due <= m_.now()
                         ? 1
                         : std::min<uint64_t>(
                               budget, uint64_t(due - m_.now()) / uint64_t(timing_.instruction_ns) + 1);
        stop_ = Stop::None;
        const uint64_t before = x.R_TSC;
        core_->max_instr = x.R_TSC + budget;
        const unsigned why = host::x86emu().x86emu_run(core_, X86EMU_RUN_MAX_INSTR);
        if (repeat_count_) charge_string_repeat();
        sync_time();
        if (failure_) {
            std::exception_ptr f = failure_;
            failure_ = nullptr;
            std::rethrow_exception(f);
        }
        m_.load_flags(uint16_t(x.R_FLG));
        if (x.mode & _MODE_HALTED) {
            x.mode &= ~uint32_t(_MODE_HALTED);
            halt();
        } else if (ip() == RETURN_TO_FIRMWARE && depth_ > 0) {
            return;
        } else if (stop_ == Stop::Firmware) {
            enter_firmware();
        } else if (stop_ == Stop::Invalid) {
            invalid_opcode();
        } else if (stop_ == Stop::PushSp8086) {
            push_sp_8086();
        } else if (stop_ == Stop::Pushf) {
            pushf();
        } else if (stop_ == Stop::Popf) {
            popf();
        } else if (stop_ == Stop::None && x.R_TSC == before) {
            char msg[80];
            std::snprintf(msg, sizeof msg, "the processor stopped (libx86emu reason %04X)", why);
            fault_here(msg);
        }
        if (m_.interrupts_enabled() && m_.pics.intr()) m_.deliver_pending();
    }
}

void Cpu::halt() {
    if (!m_.interrupts_enabled()) fault_here("HLT with interrupts disabled: the processor waits for good");
    // HLT waits for an interrupt: an idle poll for time.
    const uint64_t epoch = m_.event_epoch();
    while (m_.event_epoch() == epoch) {
        m_.step(timing_.instruction_ns);
        m_.poll(poll_id::HALT, 0, PollKind::Time);
    }
}

void Cpu::enter_firmware() {
    auto& x = core_->x86;
    const pc::FarPtr at = ip();
    const RoutineEntry* routine = m_.code.find(at);
    if (!routine) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "control reached %04X:%04X, where there is no routine", at.seg,
                      at.off);
        m_.fault(msg);
    }
    pc::Regs r = regs();
    if (routine->entry == EntryKind::Interrupt) {
        // Entered by INT n or by a handler chaining to it (flags pushed and a far call).
        const uint16_t pushed = m_.memory.read16(pc::linear(pc::far_ptr(x.R_SS, uint16_t(x.R_SP + 4))));
        r.flags = pushed;
        routine->body(r);
        set_regs(r);
        const uint16_t ret_ip = pop16();
        const uint16_t ret_cs = pop16();
        pop16();
        jump(pc::FarPtr{ret_ip, ret_cs});
        x.R_EFLG = (r.flags & ~RESTORED_FLAGS) | (pushed & RESTORED_FLAGS) | 0x0002;
    } else {
        routine->body(r);
        set_regs(r);
        const uint16_t ret_ip = pop16();
        const uint16_t ret_cs = pop16();
        jump(pc::FarPtr{ret_ip, ret_cs});
        // The routine's own CLI or STI stands, as RETF leaves IF alone.
        x.R_EFLG = (r.flags & ~uint32_t(F_IF)) | (m_.flags() & F_IF) | 0x0002;
    }
    m_.load_flags(uint16_t(x.R_FLG));
}

void Cpu::call(pc::FarPtr target, pc::Regs& regs_io, EntryKind entry, bool pass_regs) {
    auto& x = core_->x86;
    // The program's code runs on the stack the processor has now, below what is on it.
    const auto saved_gen = x.gen;
    const auto saved_spc = x.spc;
    uint16_t saved_seg[6];
    for (int i = 0; i < 6; ++i) saved_seg[i] = x.seg[i].sel;

    if (pass_regs) set_regs(regs_io);
    if (entry == EntryKind::Interrupt) push16(regs_io.flags);
    push16(RETURN_TO_FIRMWARE.seg);
    push16(RETURN_TO_FIRMWARE.off);
    const uint16_t expected_sp = saved_spc.SP.I16_reg.x_reg;
    jump(target);
    x.R_EFLG = (x.R_EFLG & ~uint32_t(F_IF | F_TF)) | (m_.flags() & F_IF) | 0x0002;
    ++depth_;
    execute();
    --depth_;
    if (x.R_SP != expected_sp) {
        char msg[120];
        std::snprintf(msg, sizeof msg,
                      "the program's routine at %04X:%04X returned with its stack %d bytes off", target.seg,
                      target.off, int(int16_t(x.R_SP - expected_sp)));
        m_.fault(msg);
    }
    if (pass_regs) {
        // Firmware called the routine with registers of its own: its caller's come back whole.
        regs_io = regs();
        x.gen = saved_gen;
        x.spc = saved_spc;
        for (int i = 0; i < 6; ++i) set_segment(core_, i, saved_seg[i]);
    } else {
        // A hardware interrupt: the interrupted code goes on with what the routine left in the
        // registers, as on a real processor; only the return address is the interrupted one.
        x.spc.IP = saved_spc.IP;
        x.spc.FLAGS = saved_spc.FLAGS;
        set_segment(core_, R_CS_INDEX, saved_seg[R_CS_INDEX]);
    }
}

}  // namespace emu
