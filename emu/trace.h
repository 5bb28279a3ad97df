// What the machine reports to a trace: the program's port accesses, software interrupts and far
// calls, every hardware interrupt delivered and every change of an interrupt vector.
#pragma once

#include <cstdint>

#include "emu/scheduler.h"
#include "pc/pc.h"

namespace emu {

class TraceSink {
  public:
    virtual ~TraceSink() = default;
    virtual void port_in(TimeNs t, uint16_t port, uint8_t value) = 0;
    virtual void port_out(TimeNs t, uint16_t port, uint8_t value) = 0;
    virtual void soft_int(TimeNs t, uint8_t n, const pc::Regs& regs) = 0;
    virtual void far_call(TimeNs t, pc::FarPtr target, const pc::Regs& regs) = 0;
    virtual void irq(TimeNs t, int line) = 0;
    virtual void vector(TimeNs t, uint8_t n, pc::FarPtr value) = 0;
    virtual void exit(TimeNs t, int status) = 0;
};

}  // namespace emu
