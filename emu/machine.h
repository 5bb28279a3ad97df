// The emulated PC/AT: it owns every chip and firmware service, the CPU state the program can see
// (interrupt flag, carry) and the time line; where things live in its memory is emu/memory_map.h.
//
// Code is host code. Hardware interrupts are delivered at seam calls while the interrupt flag is set,
// as a CPU delivers them between instructions: acknowledge the 8259s, clear IF, run the vector's
// routine, restore the flags.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "emu/code_registry.h"
#include "emu/dma_pair.h"
#include "emu/errors.h"
#include "emu/io_bus.h"
#include "emu/memory.h"
#include "emu/memory_map.h"
#include "emu/pic_pair.h"
#include "emu/scheduler.h"
#include "emu/trace.h"
#include "pc/pc.h"

namespace emu {

class Bios;
class Dos;
class Keyboard;
class SystemTimer;
class Device;

// Where a loaded program starts.
struct ProgramStart {
    uint16_t cs = 0, ip = 0, ss = 0, sp = 0, ds = 0, es = 0;
};

// A processor core running machine code that lives in memory (see emu/cpu/).
class ForeignCode {
  public:
    virtual ~ForeignCode() = default;
    // Runs a program DOS has loaded (Exec) from `start` until it ends, whichever way it ends (the
    // end propagates as the exception it is), the registers of the code that asked for it given
    // back first.
    virtual void run_program(const ProgramStart& start) = 0;
    // Runs the code at `target` as a routine entered as `entry` until it returns. With `pass_regs`
    // the routine gets `regs` and what it leaves in the registers comes back there; without (a
    // hardware interrupt), it sees the interrupted code's registers, as on a real processor.
    virtual void call(pc::FarPtr target, pc::Regs& regs, EntryKind entry, bool pass_regs) = 0;
};

enum class ClockMode { Real, Virtual };
// The processor class the program sees: its PUSH SP, and under --exec the instructions it has.
enum class CpuClass { I8086, I80286, I80386 };

struct MachineSettings {
    ClockMode clock = ClockMode::Virtual;
    CpuClass cpu = CpuClass::I80386;
    unsigned memory_kib = 640;  // conventional memory size (the BIOS's INT 12h answer)
    bool game_adapter = true;   // a game port card is fitted (joysticks plug into it)
    // What the program's seam calls cost in machine time: an ISA bus cycle is about a microsecond.
    TimeNs io_cost_ns = 1000;
    TimeNs io_delay_ns = 1000;
    TimeNs int_cost_ns = 2000;
    TimeNs call_cost_ns = 500;
    TimeNs memory_cost_ns = 100;
    TimeNs flag_cost_ns = 100;
    // What taking a hardware interrupt costs the processor (the 8259's acknowledge cycles, the
    // flags and return address pushed, the vector read), whatever the routine then does: a line
    // that stays high is taken again and again, and time goes on all the while, as on a PC.
    TimeNs interrupt_entry_ns = 1000;
    // A character the BIOS draws (teletype, or a cell of INT 10h 09h/0Ah): its write to video
    // memory, a memory access as memory_cost_ns is. So a string of N bytes to the console costs N
    // of these, and no program writes more than ten megabytes of console output a second of
    // machine time.
    TimeNs teletype_char_ns = 100;
    TimeNs timeout_ns = NEVER;  // machine time at which the run is stopped (status 124)
    bool strict = true;         // hardware-rule checks stop the run; off: warnings on stderr
    // The host folder that is DOS's drive C:, every name confined to it; empty: names are the
    // host's own, from its current folder (what the built-in demo's -F takes).
    std::string drive_c;
};

// Why the program is polling: for time to pass, or for input that only the outside can give.
enum class PollKind { Time, Input };

// The clock policy decides what an idle poll does with time.
class ClockPolicy {
  public:
    virtual ~ClockPolicy() = default;
    // The program polls and nothing has changed since its last identical poll.
    virtual void idle(class Machine& m, PollKind kind) = 0;
    // Called at the first seam call after TICK_NS of machine time have passed since the last call,
    // with the new machine time, so real time can keep pace and the host can look at its signals
    // and its output (50 us of machine time apart, a few microseconds of host time while the
    // program is busy: often enough, and no cost on the other calls).
    virtual void tick(class Machine&) {}
    // Real time: false while the host has lately been too slow to run the machine as fast as the
    // wall clock goes.
    virtual bool keeping_up() const { return true; }
    static constexpr TimeNs TICK_NS = 50'000;
};

class Machine {
  public:
    explicit Machine(MachineSettings settings = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const MachineSettings& settings() const { return settings_; }
    void set_clock_policy(std::unique_ptr<ClockPolicy> policy);
    bool clock_keeping_up() const { return clock_->keeping_up(); }

    // --- chips and firmware
    Memory memory;
    IoBus io;
    Scheduler scheduler;
    PicPair pics;
    DmaPair dma{memory};
    CodeRegistry code;
    Bios& bios() { return *bios_; }
    const Bios& bios() const { return *bios_; }
    Dos& dos() { return *dos_; }
    Keyboard& keyboard() { return *keyboard_; }
    // Devices added after power-on (the sound card, the driver) live as long as the machine.
    template <class D, class... Args>
    D& add_device(Args&&... args) {
        auto device = std::make_unique<D>(std::forward<Args>(args)...);
        D& ref = *device;
        own_device(std::move(device));
        return ref;
    }

    // --- time
    TimeNs now() const { return scheduler.now(); }
    // Time passes by `cost_ns`; due timers run; a pending hardware interrupt is delivered if IF is set.
    void step(TimeNs cost_ns) {
        advance(cost_ns);
        deliver_pending();
    }
    // Time passes by `cost_ns` and due timers run, without delivering interrupts (the first half of
    // an instruction: devices see the right time when the access happens).
    void advance(TimeNs cost_ns) {
        const TimeNs t = scheduler.now() + cost_ns;
        if (t < scheduler.quiet_until()) [[likely]]
            scheduler.move_before_due(t);
        else
            advance_past_quiet(t);
    }
    // The common case of a seam call that touches no device (step(), with the call's own work
    // between its halves), for the seam's hottest calls, in two halves: quiet_step reads what a
    // step of `cost_ns` would leave, take_quiet_step takes it. The step is quiet when no timer falls
    // due, the clock policy's tick is not yet due and no interrupt waits to be delivered (nor can
    // one come: no timer runs, and the call changes neither IF nor the 8259s): then only time
    // moves; otherwise the caller does nothing of it and takes the full way. Reading all first,
    // before any test of the call's own, lets a loop of calls keep these in registers from one
    // call to the next. The costs of the settings are never negative (the constructor sees to it).
    struct QuietStep {
        TimeNs now;
        bool quiet;
    };
    QuietStep quiet_step(TimeNs cost_ns) const {
        const TimeNs t = scheduler.now() + cost_ns;
        return {t, t < scheduler.quiet_until()};
    }
    void take_quiet_step(const QuietStep& step) { scheduler.move_before_due(step.now); }
    // Whether deliver_pending() has an interrupt to deliver now.
    // (Kept in one flag, updated when IF or the master 8259's INT output changes: the seam asks
    // at every call.)
    bool interrupt_ready() const { return interrupt_ready_; }
    // The program polls (kind) and the answer `answer` of poll `poll_id` is what it was last time.
    // When nothing has happened since that last identical poll, the clock policy may jump or sleep.
    void poll(int poll_id, uint64_t answer, PollKind kind);
    // Something the program may see has happened (an interrupt, a key, a joystick move).
    void note_event() { ++event_epoch_; }
    uint64_t event_epoch() const { return event_epoch_; }
    // Virtual time: tells whether more input can still arrive (the script has events left).
    std::function<bool()> input_may_come = [] { return false; };

    // --- CPU state
    bool interrupts_enabled() const { return flags_ & pc::FLAG_INTERRUPT; }
    uint16_t flags() const { return uint16_t(flags_); }
    void set_flags(uint16_t f);
    // The flags a processor core has now (after an IRET or POPF): taken as they are, an interrupt
    // waits for the next instruction boundary.
    void load_flags(uint16_t f) { put_flags(uint16_t(f | 0x0002)); }
    void cli() { put_flags(flags_ & uint16_t(~pc::FLAG_INTERRUPT)); }
    void sti();
    uint16_t stack_pointer() const { return stack_pointer_; }

    // --- interrupts and calls
    pc::FarPtr vector(uint8_t n) const;
    // Whether vector n holds `value` (one doubleword compare: firmware asks this per character).
    bool vector_is(uint8_t n, pc::FarPtr value) const {
        uint8_t v[4];
        std::memcpy(v, memory.data() + uint32_t(n) * 4, sizeof v);
        const uint8_t want[4] = {uint8_t(value.off), uint8_t(value.off >> 8), uint8_t(value.seg),
                                 uint8_t(value.seg >> 8)};
        return std::memcmp(v, want, sizeof v) == 0;
    }
    void set_vector(uint8_t n, pc::FarPtr value);
    void raise_irq(int irq, bool level) { pics.set_irq(irq, level); }
    // INT n through the vector table (firmware calling firmware: not traced as the program's).
    void interrupt(uint8_t n, pc::Regs& regs);
    // What `depth` nested INTs do around `body`, for firmware that runs a routine of its own
    // without the vector table because it has seen the vectors still hold its routines: IF clear
    // on entry, the stack 6 bytes deeper a level, on return IF as the caller had it and a pending
    // interrupt then taken. (The console's string output goes this way, a character at a time.)
    template <class Body>
    void run_nested(int depth, Body&& body) {
        const uint16_t caller_if = flags_ & pc::FLAG_INTERRUPT;
        cli();
        stack_pointer_ = uint16_t(stack_pointer_ - 6 * depth);
        body();
        stack_pointer_ = uint16_t(stack_pointer_ + 6 * depth);
        put_flags(uint16_t((flags_ & ~pc::FLAG_INTERRUPT) | caller_if));
        deliver_pending();
    }
    // Far call to a registered routine; a fault if none is there.
    void call(pc::FarPtr target, pc::Regs& regs);
    // Deliver the pending hardware interrupts now if IF is set and the 8259s have one.
    void deliver_pending() {
        if (interrupt_ready()) deliver_all_pending();
    }
    pc::FarPtr add_routine(Owner owner, uint16_t segment, std::string name,
                           std::function<void(pc::Regs&)> body, EntryKind entry = EntryKind::Interrupt) {
        return code.add(owner, segment, std::move(name), std::move(body), entry);
    }
    // The machine code in memory that is no registered routine (the program's own, under --exec) is
    // run by this processor core; without one, reaching such code is a fault.
    ForeignCode* foreign_code = nullptr;

    // --- the program
    TraceSink* trace = nullptr;
    // Runs `entry` as the program on this machine until it ends; returns its DOS exit status.
    // Machine faults and timeouts propagate as exceptions (MachineFault, RunTimeout).
    struct ProgramEnd {
        int status;
        bool by_break;
    };
    ProgramEnd run_program(const std::function<void()>& entry);
    // Firmware's code (host routines) or machine code (see memory_map.h): below the PSP it is
    // firmware, but from where a device driver of real code was loaded, and in DOS's
    // communication area.
    bool in_firmware(uint32_t linear) const {
        return (linear < machine_code_first_ && !layout::in_free_low_memory(linear)) ||
               linear >= layout::FIRMWARE_HIGH_FIRST;
    }
    bool in_firmware(pc::FarPtr p) const { return in_firmware(pc::linear(p)); }
    // Code from `segment` up is machine code: a device driver loaded there as real code.
    void allow_machine_code_from(uint16_t segment) {
        machine_code_first_ = std::min(machine_code_first_, uint32_t(segment) << 4);
    }
    bool in_program_image(pc::FarPtr p) const {
        const uint32_t a = pc::linear(p);
        return a >= layout::PROGRAM_IMAGE_FIRST && a < layout::PROGRAM_IMAGE_END;
    }
    // A broken hardware or DOS rule: stops the run (strict) or warns on standard error.
    void rule_broken(const std::string& rule);
    // Hooks run when the program terminates, before the exit status is final (DOS's own cleanup,
    // the machine's checks).
    std::function<void(Machine&)> on_program_end;

    // The program's C runtime state on this machine (see program_runtime.h).
    Device* program_runtime_slot = nullptr;

    // Fault helpers with the machine time in the message.
    [[noreturn]] void fault(const std::string& what);
    [[noreturn]] void fault_input_never_comes(const std::string& what);

  private:
    std::string with_machine_time(const std::string& what) const;
    void own_device(std::unique_ptr<Device> device);
    void deliver_all_pending();
    void call_as(pc::FarPtr target, pc::Regs& regs, EntryKind entry, bool pass_regs);
    void deliver(uint8_t vector_number, int irq);
    // advance() to `t` when timers fall due on the way or the clock policy's tick has come.
    void advance_past_quiet(TimeNs t);
    // Every change of the flags goes this way, so that interrupt_ready_ follows.
    void put_flags(uint32_t f) {
        flags_ = f;
        refresh_interrupt_ready();
    }
    void refresh_interrupt_ready() {
        interrupt_ready_ = (flags_ & pc::FLAG_INTERRUPT) && pics.intr();
        scheduler.hold_quiet_steps(interrupt_ready_);
    }

    MachineSettings settings_;
    std::unique_ptr<ClockPolicy> clock_;
    std::unique_ptr<Timer> timeout_timer_;
    std::unique_ptr<Bios> bios_;
    std::unique_ptr<Dos> dos_;
    std::unique_ptr<Keyboard> keyboard_;
    std::unique_ptr<SystemTimer> system_timer_;
    std::vector<std::unique_ptr<Device>> devices_;
    // 16 bits held in 32, so that the memory's word stores (uint16_t) are known not to change them.
    uint32_t flags_ = 0x0002;
    bool interrupt_ready_ = false;  // IF set and the master 8259's INT output high
    uint16_t stack_pointer_ = 0xFFFE;
    uint32_t machine_code_first_ = layout::FIRMWARE_LOW_END;
    uint64_t event_epoch_ = 1;
    struct PollMemo {
        uint64_t epoch = 0;
        uint64_t answer = ~0ull;
    };
    PollMemo polls_[8];
};

// Base of devices owned by the machine; only lifetime is shared.
class Device {
  public:
    virtual ~Device() = default;
};

// The poll ids the firmware uses with Machine::poll.
namespace poll_id {
constexpr int KEYBOARD_STATUS = 0;
constexpr int TICK_COUNT = 1;
constexpr int JOYSTICK = 2;
constexpr int KEYBOARD_WAIT = 3;
constexpr int JOYSTICK_SWITCHES = 4;  // read apart from the inputs: one read of both is no wait
constexpr int HALT = 5;               // a processor core halted until the next interrupt
}  // namespace poll_id

}  // namespace emu
