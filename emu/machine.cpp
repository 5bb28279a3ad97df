#include "emu/machine.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

#include "emu/bios/bios.h"
#include "emu/clock.h"
#include "emu/dos/dos.h"
#include "emu/keyboard.h"
#include "emu/program_runtime.h"
#include "emu/system_timer.h"

namespace emu {

Machine::Machine(MachineSettings settings) : settings_(std::move(settings)) {
    for (const TimeNs cost : {settings_.io_cost_ns, settings_.io_delay_ns, settings_.int_cost_ns,
                              settings_.call_cost_ns, settings_.memory_cost_ns, settings_.flag_cost_ns,
                              settings_.interrupt_entry_ns, settings_.teletype_char_ns})
        if (cost < 0) throw std::invalid_argument("a seam call cannot cost negative machine time");
    memory.on_vector_write = [this](uint8_t n) {
        if (trace) trace->vector(now(), n, vector(n));
    };
    pics.install(io);
    pics.master.on_intr_change = [this] { refresh_interrupt_ready(); };
    dma.install(io);
    dma.on_page_wrap = [this](int channel, uint32_t physical) {
        char msg[160];
        std::snprintf(msg, sizeof msg,
                      "a DMA transfer wraps within its page: channel %d reached %05X, the buffer crosses a "
                      "%d KiB boundary",
                      channel, unsigned(physical), channel < 4 ? 64 : 128);
        rule_broken(msg);
    };
    clock_ = make_clock(settings_.clock);
    system_timer_ = std::make_unique<SystemTimer>(*this);
    keyboard_ = std::make_unique<Keyboard>(*this);
    bios_ = std::make_unique<Bios>(*this);  // power-on self test: vectors, 8259s, BIOS data
    dos_ = std::make_unique<Dos>(*this);    // DOS boots on top of the BIOS
    if (settings_.timeout_ns != NEVER) {
        timeout_timer_ = std::make_unique<Timer>(scheduler, "timeout", [this] {
            char msg[96];
            std::snprintf(msg, sizeof msg, "the run did not end within %.3f s of machine time",
                          double(settings_.timeout_ns) / NS_PER_SECOND);
            throw RunTimeout(msg);
        });
        timeout_timer_->schedule_at(settings_.timeout_ns);
    }
    put_flags(0x0002 | pc::FLAG_INTERRUPT);
    scheduler.set_host_turn(ClockPolicy::TICK_NS);
}

Machine::~Machine() {
    // Devices hold timers on our scheduler; they go first, in reverse order of creation.
    while (!devices_.empty()) devices_.pop_back();
    timeout_timer_.reset();
    dos_.reset();
    bios_.reset();
    keyboard_.reset();
    system_timer_.reset();
}

void Machine::set_clock_policy(std::unique_ptr<ClockPolicy> policy) {
    clock_ = std::move(policy);
}

void Machine::own_device(std::unique_ptr<Device> device) {
    devices_.push_back(std::move(device));
}

void Machine::advance_past_quiet(TimeNs t) {
    scheduler.advance_to(t);
    if (!scheduler.host_turn_due()) return;
    scheduler.set_host_turn(now() + ClockPolicy::TICK_NS);
    clock_->tick(*this);
}

void Machine::poll(int id, uint64_t answer, PollKind kind) {
    PollMemo& memo = polls_[id];
    const bool unchanged = memo.epoch == event_epoch_ && memo.answer == answer;
    memo.epoch = event_epoch_;
    memo.answer = answer;
    if (!unchanged) return;
    clock_->idle(*this, kind);
    if (interrupts_enabled() && pics.intr()) deliver_pending();
}

void Machine::set_flags(uint16_t f) {
    put_flags(uint16_t((f & (pc::FLAG_INTERRUPT | pc::FLAG_CARRY | pc::FLAG_ZERO)) | 0x0002));
    if (interrupts_enabled() && pics.intr()) deliver_pending();
}

void Machine::sti() {
    put_flags(flags_ | pc::FLAG_INTERRUPT);
    if (pics.intr()) deliver_pending();
}

pc::FarPtr Machine::vector(uint8_t n) const {
    const uint8_t* v = memory.data() + uint32_t(n) * 4;  // the table never wraps
    return pc::FarPtr{uint16_t(v[0] | v[1] << 8), uint16_t(v[2] | v[3] << 8)};
}

void Machine::set_vector(uint8_t n, pc::FarPtr value) {
    // Firmware sets a vector as one doubleword: the trace sees the finished value only.
    TraceSink* saved = trace;
    trace = nullptr;
    memory.write16(uint32_t(n) * 4, value.off);
    memory.write16(uint32_t(n) * 4 + 2, value.seg);
    trace = saved;
    if (trace) trace->vector(now(), n, value);
}

void Machine::call(pc::FarPtr target, pc::Regs& regs) {
    call_as(target, regs, EntryKind::FarCall, true);
}

void Machine::call_as(pc::FarPtr target, pc::Regs& regs, EntryKind entry, bool pass_regs) {
    const RoutineEntry* routine = code.find(target);
    if (!routine && foreign_code && !in_firmware(target)) {
        foreign_code->call(target, regs, entry, pass_regs);
        return;
    }
    if (!routine) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "control reached %04X:%04X, where there is no routine", target.seg,
                      target.off);
        fault(msg);
    }
    // Entries are called far: the stack is the caller's and comes back balanced.
    stack_pointer_ = uint16_t(stack_pointer_ - 4);
    routine->body(regs);
    stack_pointer_ = uint16_t(stack_pointer_ + 4);
}

void Machine::interrupt(uint8_t n, pc::Regs& regs) {
    // INT: flags pushed, IF and TF cleared, far call through the vector; IRET restores IF.
    const uint16_t caller_if = flags_ & pc::FLAG_INTERRUPT;
    regs.flags = uint16_t((regs.flags & ~pc::FLAG_INTERRUPT) | caller_if);
    cli();
    stack_pointer_ = uint16_t(stack_pointer_ - 2);
    call_as(vector(n), regs, EntryKind::Interrupt, true);
    stack_pointer_ = uint16_t(stack_pointer_ + 2);
    put_flags(uint16_t((flags_ & ~pc::FLAG_INTERRUPT) | caller_if));
    regs.flags = uint16_t((regs.flags & ~pc::FLAG_INTERRUPT) | caller_if);
    if (interrupts_enabled() && pics.intr()) deliver_pending();
}

void Machine::deliver_all_pending() {
    while (interrupts_enabled() && pics.intr()) {
        int irq = -1;
        const uint8_t vector_number = pics.acknowledge(irq);
        // The entry costs time before the routine runs; due timers run and the host gets its
        // turns on the way, so even a request that never goes away leaves the run stoppable.
        advance(settings_.interrupt_entry_ns);
        deliver(vector_number, irq);
    }
}

void Machine::deliver(uint8_t vector_number, int irq) {
    note_event();
    if (trace && irq >= 0) trace->irq(now(), irq);
    const uint32_t saved_flags = flags_;
    cli();
    // An interrupt routine must leave every register of the code it interrupted as it found it;
    // its registers are its own.
    pc::Regs regs;
    regs.flags = uint16_t(saved_flags);
    stack_pointer_ = uint16_t(stack_pointer_ - 6);
    call_as(vector(vector_number), regs, EntryKind::Interrupt, false);
    stack_pointer_ = uint16_t(stack_pointer_ + 6);
    // Whatever nested inside has returned by now, so the line's in-service bit (and, for the
    // slave's lines, the master's cascade bit) must have been ended, by the routine or by the
    // owner it chained to; left set, it blocks this line and every lower one for good.
    if (irq >= 0 && (pics.in_service(irq) || (irq >= 8 && pics.in_service(2)))) {
        char msg[160];
        std::snprintf(msg, sizeof msg,
                      "a hardware interrupt's routine returned with its 8259 in-service bit set: IRQ %d got "
                      "no end of interrupt",
                      irq);
        rule_broken(msg);
    }
    put_flags(saved_flags);  // IRET
}

void Machine::rule_broken(const std::string& rule) {
    if (settings_.strict) fault(rule);
    std::fprintf(stderr, "srnd: warning: %s\n", rule.c_str());
}

std::string Machine::with_machine_time(const std::string& what) const {
    char at[48];
    std::snprintf(at, sizeof at, " (at %.6f s of machine time)", double(now()) / NS_PER_SECOND);
    return what + at;
}

void Machine::fault(const std::string& what) {
    throw MachineFault(with_machine_time(what));
}

void Machine::fault_input_never_comes(const std::string& what) {
    throw InputNeverComes(with_machine_time(what));
}

Machine::ProgramEnd Machine::run_program(const std::function<void()>& entry) {
    SeamBinding bind(*this);
    dos_->start_program();
    try {
        entry();
        // Falling off the end of main is exit(0) in the C runtime.
        pc::Regs regs;
        regs.ax = 0x4C00;
        interrupt(0x21, regs);
    } catch (const ProgramTerminated& end) {
        if (trace) trace->exit(now(), end.status);
        return ProgramEnd{end.status, end.by_break};
    }
    fault("the program did not terminate through DOS");
}

}  // namespace emu
