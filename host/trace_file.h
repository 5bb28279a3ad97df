// The trace: one event a line, fields separated by one space, T the machine time in whole
// microseconds, numbers in upper-case hex without prefix except the IRQ line and the exit status:
//   T in PPPP VV | T out PPPP VV | T int NN AX BX CX DX | T call SSSS:OOOO AX BX CX DX
//   T irq N | T vec NN SSSS:OOOO | T exit S
// A vector written a byte or a word at a time is one "vec" line with the finished value, at the time
// of its last write: writes to the same vector with no other event between them are one change.
#pragma once

#include <cstdio>
#include <string>

#include "emu/trace.h"

namespace host {

class TraceFile : public emu::TraceSink {
  public:
    // Writes to an open file, which stays its owner's to close (after finish()). With a
    // `limit_bytes`, the trace stops before a line would take it past that size, with a last line
    // "T limit N" (N the limit) in its place; the file never holds more than the limit.
    explicit TraceFile(std::FILE* out, uint64_t limit_bytes = 0);
    ~TraceFile() override { finish(); }
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    void port_in(emu::TimeNs t, uint16_t port, uint8_t value) override;
    void port_out(emu::TimeNs t, uint16_t port, uint8_t value) override;
    void soft_int(emu::TimeNs t, uint8_t n, const pc::Regs& regs) override;
    void far_call(emu::TimeNs t, pc::FarPtr target, const pc::Regs& regs) override;
    void irq(emu::TimeNs t, int line) override;
    void vector(emu::TimeNs t, uint8_t n, pc::FarPtr value) override;
    void exit(emu::TimeNs t, int status) override;

    // Writes what is held back and flushes the file.
    void finish();

  private:
    void line(emu::TimeNs t, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void add(emu::TimeNs t, const char* text, size_t size);
    void flush_pending_vector();
    void write_buffer();

    std::FILE* out_;
    std::string buffer_;
    uint64_t limit_bytes_;
    uint64_t limit_line_room_ = 0;  // the most the limit's line can take
    uint64_t lines_bytes_ = 0;      // taken so far
    bool stopped_ = false;          // the limit's line is written: no more
    bool failed_ = false;
    bool vector_pending_ = false;
    emu::TimeNs vector_t_ = 0;
    uint8_t vector_n_ = 0;
    pc::FarPtr vector_value_;
};

}  // namespace host
