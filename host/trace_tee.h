// One trace for the machine, several readers: the trace file and the plot's recorder.
#pragma once

#include <vector>

#include "emu/trace.h"

namespace host {

class TraceTee final : public emu::TraceSink {
  public:
    void add(emu::TraceSink* sink) {
        if (sink) sinks_.push_back(sink);
    }
    // What the machine should hold: null for none, the one sink itself, or this tee.
    emu::TraceSink* sink() {
        if (sinks_.empty()) return nullptr;
        return sinks_.size() == 1 ? sinks_.front() : this;
    }

    void port_in(emu::TimeNs t, uint16_t port, uint8_t value) override {
        for (emu::TraceSink* s : sinks_) s->port_in(t, port, value);
    }
    void port_out(emu::TimeNs t, uint16_t port, uint8_t value) override {
        for (emu::TraceSink* s : sinks_) s->port_out(t, port, value);
    }
    void soft_int(emu::TimeNs t, uint8_t n, const pc::Regs& regs) override {
        for (emu::TraceSink* s : sinks_) s->soft_int(t, n, regs);
    }
    void far_call(emu::TimeNs t, pc::FarPtr target, const pc::Regs& regs) override {
        for (emu::TraceSink* s : sinks_) s->far_call(t, target, regs);
    }
    void irq(emu::TimeNs t, int line) override {
        for (emu::TraceSink* s : sinks_) s->irq(t, line);
    }
    void vector(emu::TimeNs t, uint8_t n, pc::FarPtr value) override {
        for (emu::TraceSink* s : sinks_) s->vector(t, n, value);
    }
    void exit(emu::TimeNs t, int status) override {
        for (emu::TraceSink* s : sinks_) s->exit(t, status);
    }

  private:
    std::vector<emu::TraceSink*> sinks_;
};

}  // namespace host
