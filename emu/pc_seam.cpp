// The seam implemented on the emulated PC: every call is an instruction's worth of machine time, at
// which due timers run and a pending hardware interrupt is delivered if IF is set. What the program
// does here is what the trace shows.
#include "emu/machine.h"
#include "emu/program_runtime.h"
#include "pc/pc.h"

namespace emu {

namespace {
Machine* g_machine = nullptr;

[[noreturn]] [[gnu::noinline]] void no_machine() {
    throw MachineFault("the program ran with no machine under it");
}

inline Machine& M() {
    if (!g_machine) [[unlikely]]
        no_machine();
    return *g_machine;
}
}  // namespace

Machine* current_machine() {
    return g_machine;
}

SeamBinding::SeamBinding(Machine& m) : previous_(g_machine) {
    g_machine = &m;
}
SeamBinding::~SeamBinding() {
    g_machine = previous_;
}

ProgramRuntime& program_runtime(Machine& m) {
    if (!m.program_runtime_slot) m.program_runtime_slot = &m.add_device<ProgramRuntime>(m);
    return *static_cast<ProgramRuntime*>(m.program_runtime_slot);
}

}  // namespace emu

namespace pc {

using emu::M;

// Memory accesses are the program's most frequent calls (a word per sample when it fills its
// buffer). Each has a quick way for the common case: the machine is there, no timer or clock tick
// falls due, no interrupt waits, and the access neither wraps nor touches the vector table. The
// quick way calls nothing, so it needs no stack frame and leaves the machine's state in registers
// for the next call; everything else takes the full way, which does what the quick one does in
// the same order. The full ways take the far pointer's two words apart, as the program's loop
// holds them: packed into one argument, the packing would be done on the quick way too.
namespace {

// A word at `a` within the segment and the address space, outside the vector table.
inline bool plain_word(FarPtr at, uint32_t a) {
    return at.off != 0xFFFF && a >= emu::VECTOR_TABLE_BYTES && a < emu::ADDRESS_MASK;
}

// The same for a word at an even `a`, in one test: an even address has an even offset (the
// segment's base is a multiple of 16), so the word neither wraps in its segment nor at the end of
// the address space; below the vector table's end `a - VECTOR_TABLE_BYTES` wraps to high bits.
inline bool even_plain_word(uint32_t a) {
    return ((a - emu::VECTOR_TABLE_BYTES) & (~emu::ADDRESS_MASK | 1u)) == 0;
}

[[gnu::noinline]] uint8_t peekb_full(uint16_t off, uint16_t seg) {
    const FarPtr at{off, seg};
    emu::Machine& m = M();
    m.advance(m.settings().memory_cost_ns);
    const uint8_t v = m.memory.read8(linear(at));
    m.deliver_pending();
    return v;
}

[[gnu::noinline]] uint16_t peekw_full(uint16_t off, uint16_t seg) {
    const FarPtr at{off, seg};
    emu::Machine& m = M();
    m.advance(m.settings().memory_cost_ns);
    // A word access wraps within the segment, as the CPU's offset arithmetic does.
    const uint16_t v =
        uint16_t(m.memory.read8(linear(at)) | (m.memory.read8(linear({uint16_t(at.off + 1), at.seg})) << 8));
    m.deliver_pending();
    return v;
}

[[gnu::noinline]] void pokeb_full(uint16_t off, uint16_t seg, uint8_t value) {
    const FarPtr at{off, seg};
    emu::Machine& m = M();
    m.advance(m.settings().memory_cost_ns);
    m.memory.write8(linear(at), value);
    m.deliver_pending();
}

[[gnu::noinline]] void pokew_full(uint16_t off, uint16_t seg, uint16_t value) {
    const FarPtr at{off, seg};
    emu::Machine& m = M();
    m.advance(m.settings().memory_cost_ns);
    m.memory.write8(linear(at), uint8_t(value));
    m.memory.write8(linear({uint16_t(at.off + 1), at.seg}), uint8_t(value >> 8));
    m.deliver_pending();
}

}  // namespace

// The quick ways are inlined into the program's loops (with link-time optimisation), where the
// machine's state then stays in registers from one call to the next. They are no inline functions
// of the language (the program sees only their declarations), hence the attribute's warning is off.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
#define SEAM_QUICK [[gnu::always_inline]]

SEAM_QUICK uint8_t peekb(FarPtr at) {
    emu::Machine* m = emu::g_machine;
    if (!m) [[unlikely]]
        return peekb_full(at.off, at.seg);
    const auto step = m->quiet_step(m->settings().memory_cost_ns);
    if (!step.quiet) [[unlikely]]
        return peekb_full(at.off, at.seg);
    m->take_quiet_step(step);
    return m->memory.data()[linear(at)];
}

SEAM_QUICK uint16_t peekw(FarPtr at) {
    emu::Machine* m = emu::g_machine;
    if (!m) [[unlikely]]
        return peekw_full(at.off, at.seg);
    const uint32_t a = linear(at);
    const auto step = m->quiet_step(m->settings().memory_cost_ns);
    if (!step.quiet || !plain_word(at, a)) [[unlikely]]
        return peekw_full(at.off, at.seg);
    m->take_quiet_step(step);
    const uint8_t* p = m->memory.data() + a;
    return uint16_t(p[0] | (p[1] << 8));
}

SEAM_QUICK void pokeb(FarPtr at, uint8_t value) {
    emu::Machine* m = emu::g_machine;
    if (!m) [[unlikely]]
        return pokeb_full(at.off, at.seg, value);
    const uint32_t a = linear(at);
    const auto step = m->quiet_step(m->settings().memory_cost_ns);
    if (!step.quiet || a < emu::VECTOR_TABLE_BYTES) [[unlikely]]
        return pokeb_full(at.off, at.seg, value);
    m->take_quiet_step(step);
    m->memory.data()[a] = value;
}

SEAM_QUICK void pokew(FarPtr at, uint16_t value) {
    emu::Machine* m = emu::g_machine;
    if (!m) [[unlikely]]
        return pokew_full(at.off, at.seg, value);
    const uint32_t a = linear(at);
    const auto step = m->quiet_step(m->settings().memory_cost_ns);
    // An odd address takes the full way too: the quick one stores the word whole (a uint16_t
    // store, which the compiler knows changes none of the machine's state read here).
    if (!step.quiet || !even_plain_word(a)) [[unlikely]]
        return pokew_full(at.off, at.seg, value);
    m->take_quiet_step(step);
    m->memory.word_at_even(a) = value;
}

#undef SEAM_QUICK
#pragma GCC diagnostic pop

uint8_t inb(uint16_t port) {
    emu::Machine& m = M();
    m.advance(m.settings().io_cost_ns);
    const uint8_t v = m.io.read(port);
    if (m.trace) m.trace->port_in(m.now(), port, v);
    m.deliver_pending();
    return v;
}

void outb(uint16_t port, uint8_t value) {
    emu::Machine& m = M();
    m.advance(m.settings().io_cost_ns);
    if (m.trace) m.trace->port_out(m.now(), port, value);
    m.io.write(port, value);
    m.deliver_pending();
}

void io_delay() {
    M().step(M().settings().io_delay_ns);
}

void cli() {
    emu::Machine& m = M();
    m.advance(m.settings().flag_cost_ns);
    m.deliver_pending();  // an interrupt due before the CLI is taken first
    m.cli();
}

void sti() {
    emu::Machine& m = M();
    m.advance(m.settings().flag_cost_ns);
    m.sti();
}

uint16_t flags() {
    emu::Machine& m = M();
    m.step(m.settings().flag_cost_ns);
    return m.flags();
}

void set_flags(uint16_t value) {
    emu::Machine& m = M();
    m.advance(m.settings().flag_cost_ns);
    m.set_flags(value);
}

void int86(uint8_t n, Regs& regs) {
    emu::Machine& m = M();
    m.step(m.settings().int_cost_ns);
    if (m.trace) m.trace->soft_int(m.now(), n, regs);
    m.interrupt(n, regs);
}

void call_far(FarPtr target, Regs& regs) {
    emu::Machine& m = M();
    m.step(m.settings().call_cost_ns);
    if (m.trace) m.trace->far_call(m.now(), target, regs);
    m.call(target, regs);
    m.deliver_pending();
}

void call_int(FarPtr target, Regs& regs) {
    emu::Machine& m = M();
    m.step(m.settings().call_cost_ns);
    if (m.trace) m.trace->far_call(m.now(), target, regs);
    const uint16_t pushed = m.flags();
    m.call(target, regs);
    m.set_flags(pushed);  // the handler's IRET pops what was pushed
}

FarPtr code_address(Routine routine, Entry entry) {
    emu::Machine& m = M();
    emu::ProgramRuntime& rt = emu::program_runtime(m);
    auto it = rt.routine_addresses.find({routine, entry});
    if (it != rt.routine_addresses.end()) return it->second;
    // Each way in is an entry of its own, as its entry code is on a real processor.
    const FarPtr at =
        entry == Entry::Interrupt
            ? m.add_routine(emu::Owner::Program, emu::layout::PROGRAM_CODE_SEG, "program interrupt routine",
                            [routine](Regs& interrupted) {
                                Regs own;
                                own.flags = interrupted.flags;
                                routine(own);
                            })
            : m.add_routine(emu::Owner::Program, emu::layout::PROGRAM_CODE_SEG, "program routine",
                            [routine](Regs& r) { routine(r); });
    rt.routine_addresses[{routine, entry}] = at;
    return at;
}

FarPtr data_address(uint16_t offset) {
    return far_ptr(emu::layout::PROGRAM_DATA_SEG, offset);
}

uint16_t stack_pointer() {
    return M().stack_pointer();
}

uint16_t push_sp_value() {
    emu::Machine& m = M();
    return m.settings().cpu != emu::CpuClass::I8086 ? m.stack_pointer() : uint16_t(m.stack_pointer() - 2);
}

// --- what the C runtime (pc/runtime.cpp) reaches of its own memory ---------------------------

// The data block lies within the program's image, clear of the vector table and the segment's end:
// the runtime's stores into it are plain bytes, as into its own segment on a real PC.
static_assert(uint32_t(emu::layout::PROGRAM_DATA_SEG) * 16 >= emu::VECTOR_TABLE_BYTES &&
              uint32_t(emu::layout::PROGRAM_DATA_SEG) * 16 + RUNTIME_DATA_BYTES <= emu::ADDRESS_MASK);

uint8_t* data_block() {
    return M().memory.data() + linear(data_address(0));
}

uint16_t psp_word(uint16_t offset) {
    return M().memory.read16(linear(far_ptr(emu::layout::PSP_SEG, offset)));
}

}  // namespace pc
