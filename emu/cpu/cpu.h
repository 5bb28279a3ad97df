// The processor core that runs real x86 machine code on the machine (--exec): a 386-class core in
// real mode (libx86emu; emu/cpu/README.md says why that library and what an instruction costs), run
// as the machine's processor class (an 8086 or 286 meets 386 code as those do: instruction_set.h).
//   memory     the machine's 1 MiB, with the 64 KiB above it wrapping to 0 as with A20 off
//   ports      IN/OUT go to the I/O bus, a byte at a time as on the ISA bus
//   INT n      through the vector table in memory; the vector's code runs, whoever owns it
//   firmware   reaching a registered routine (BIOS, DOS, the driver) runs that host routine with the
//              core's registers, then returns as the routine is entered (IRET or RETF); reaching
//              any other address below the PSP or from A000:0000 up is a machine fault
//   IRQs       delivered between instructions while IF is set, through Machine::deliver_pending
//   time       every instruction costs instruction_ns; a port access adds the machine's ISA cycle
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "emu/machine.h"

struct x86emu_s;

namespace emu {

struct InstructionTable;

struct CpuTiming {
    // The host build charges the program's seam calls only (100 ns a memory access, 1 us a port):
    // its own computing is as good as free. At 12 ns an instruction the same work takes about the
    // same machine time on the core (SRND.COM's far accesses are inline: the block refill runs 22
    // instructions a sample against three 100 ns calls), so the sample store's fill and the buffer's
    // priming end when they do in the host build, and a script written against the host build meets
    // SRND.COM in the same states. 250 ns is about a 386SX at 16 MHz (4 clocks for the program's
    // average instruction).
    TimeNs instruction_ns = 12;
    // The most instructions run before the machine's devices catch up when nothing is due earlier.
    uint32_t batch_instructions = 4096;
};

// Where a loaded program starts (see program_image.h).
using CpuStart = ProgramStart;

class Cpu : public Device, public ForeignCode {
  public:
    explicit Cpu(Machine& m, CpuTiming timing = {});
    ~Cpu() override;
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    // Runs the program from `start` until it terminates through DOS (ProgramTerminated propagates,
    // as do machine faults and timeouts). Run it inside Machine::run_program.
    void run(const CpuStart& start);

    // ForeignCode: firmware calling into the program's code (its IRQ and break handlers).
    void call(pc::FarPtr target, pc::Regs& regs, EntryKind entry, bool pass_regs) override;
    // ForeignCode: a program run by DOS's Exec, on the stack of its own.
    void run_program(const ProgramStart& start) override;

    uint64_t instructions() const;
    // The registers as a pc::Regs (ax ... es, flags), and back.
    pc::Regs regs() const;
    void set_regs(const pc::Regs& r);
    pc::FarPtr ip() const;
    // The stack firmware's calls into machine code run on (call) before the program has one.
    void set_stack(uint16_t ss, uint16_t sp);

    // Called by the core's handlers (C callbacks); not for other use.
    uint8_t* ram() { return ram_; }
    // Every access the core's own handler leaves: ports, the vector table, the wrap past 1 MiB.
    [[gnu::noinline]] unsigned memory_or_port(uint32_t addr, uint32_t* value, unsigned type);
    int software_interrupt(uint8_t n, unsigned type);
    int before_instruction();

  private:
    // Why the core stopped before an instruction.
    enum class Stop { None, Firmware, Interrupt, Error, Invalid, PushSp8086, Pushf, Popf };
    // Runs until the core comes back to the return address of the innermost call from firmware.
    void execute();
    void enter_firmware();
    void halt();
    // The slow ways of before_instruction(), kept out of it so that its own way stays short.
    [[gnu::noinline]] bool class_stop();
    [[gnu::noinline]] bool far_call_arrived();
    void note_string_repeat();
    void charge_string_repeat();
    void invalid_opcode();
    void push_sp_8086();
    void pushf();
    void popf();
    void sync_time();
    void push16(uint16_t v);
    uint16_t pop16();
    void jump(pc::FarPtr to);
    [[noreturn]] void fault_here(const std::string& what);

    Machine& m_;
    CpuTiming timing_;
    const InstructionTable& instructions_;  // of the machine's processor class
    uint8_t* const ram_;                    // the machine's memory (it stays where it is)
    std::string missing_text_;              // the instruction the class does not have, for its fault
    uint16_t high_flags_ = 0;               // a 386's IOPL and NT as POPF set them
    x86emu_s* core_ = nullptr;
    uint64_t timed_instructions_ = 0;  // instructions already charged to machine time
    uint32_t repeat_count_ = 0;        // CX (or ECX) before the REP string instruction just run
    bool repeat_wide_ = false;         // that count is ECX
    Stop stop_ = Stop::None;
    std::exception_ptr failure_;  // thrown inside a handler, rethrown once the core has stopped
    bool far_call_made_ = false;  // the instruction being executed is a far CALL
    uint16_t far_call_from_ = 0;  // from this code segment
    int depth_ = 0;               // calls from firmware into the program's code, nested
};

}  // namespace emu
