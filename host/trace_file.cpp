/*
 * Turns machine events into text lines, gathers them in buffer_ and writes them out in blocks of
 * about 64 KiB. Each event goes through line(), except a vector change, which is held back until
 * another event, another vector or finish() releases it. add() enforces the size limit, and after
 * the limit's line or a stream error no more lines are taken.
 */
#include "host/trace_file.h"

#include <cstdarg>

namespace host {

namespace {
constexpr size_t WRITE_AT_BYTES = 1 << 16;
}

// For a limit of 1000 the tail of the limit's line takes 12 bytes, so the room is 32 and event
// lines may fill 968.
TraceFile::TraceFile(std::FILE* out, uint64_t limit_bytes) : out_(out), limit_bytes_(limit_bytes) {
    // The widest time there can be, then " limit N\n".
    if (limit_bytes_)
        limit_line_room_ = 20 + std::snprintf(nullptr, 0, " limit %llu\n", (unsigned long long)limit_bytes);
}

void TraceFile::line(emu::TimeNs t, const char* format, ...) {
    if (failed_ || stopped_) return;
    // The held vector change happened earlier, so its line has to go first.
    flush_pending_vector();
    char text[96];
    int n = std::snprintf(text, sizeof text, "%lld ", static_cast<long long>(t / 1000));
    va_list args;
    va_start(args, format);
    n += std::vsnprintf(text + n, sizeof text - size_t(n) - 1, format, args);
    va_end(args);
    text[n++] = '\n';
    add(t, text, size_t(n));
}

void TraceFile::add(emu::TimeNs t, const char* text, size_t size) {
    // line() has checked this, but flushing the held vector may have reached the limit since.
    if (stopped_) return;
    if (limit_bytes_ && lines_bytes_ + size + limit_line_room_ > limit_bytes_) {
        char last[64];
        const int n = std::snprintf(last, sizeof last, "%lld limit %llu\n", static_cast<long long>(t / 1000),
                                    static_cast<unsigned long long>(limit_bytes_));
        buffer_.append(last, size_t(n));
        stopped_ = true;
        return;
    }
    buffer_.append(text, size);
    lines_bytes_ += size;
    if (buffer_.size() >= WRITE_AT_BYTES) write_buffer();
}

void TraceFile::port_in(emu::TimeNs t, uint16_t port, uint8_t value) {
    line(t, "in %04X %02X", port, value);
}

void TraceFile::port_out(emu::TimeNs t, uint16_t port, uint8_t value) {
    line(t, "out %04X %02X", port, value);
}

void TraceFile::soft_int(emu::TimeNs t, uint8_t n, const pc::Regs& r) {
    line(t, "int %02X %04X %04X %04X %04X", n, r.ax, r.bx, r.cx, r.dx);
}

void TraceFile::far_call(emu::TimeNs t, pc::FarPtr target, const pc::Regs& r) {
    line(t, "call %04X:%04X %04X %04X %04X %04X", target.seg, target.off, r.ax, r.bx, r.cx, r.dx);
}

void TraceFile::irq(emu::TimeNs t, int irq_line) {
    line(t, "irq %d", irq_line);
}

void TraceFile::vector(emu::TimeNs t, uint8_t n, pc::FarPtr value) {
    // With no other event between them, writes to vector 08 at 1000 ns and 3000 ns give one line
    // with time 3 and the second value.
    if (vector_pending_ && vector_n_ != n) flush_pending_vector();
    vector_pending_ = true;
    vector_t_ = t;
    vector_n_ = n;
    vector_value_ = value;
}

void TraceFile::exit(emu::TimeNs t, int status) {
    line(t, "exit %d", status);
}

void TraceFile::flush_pending_vector() {
    if (!vector_pending_ || failed_ || stopped_) return;
    vector_pending_ = false;
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%lld vec %02X %04X:%04X\n",
                                static_cast<long long>(vector_t_ / 1000), vector_n_, vector_value_.seg,
                                vector_value_.off);
    add(vector_t_, text, size_t(n));
}

void TraceFile::write_buffer() {
    if (!buffer_.empty()) std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
    buffer_.clear();
    // A stream that failed (its owner reports why) takes no more lines.
    if (std::ferror(out_)) failed_ = true;
}

// The destructor calls this too and uses out_ even with nothing held back, so the stream has to
// stay open until then.
void TraceFile::finish() {
    flush_pending_vector();
    write_buffer();
    std::fflush(out_);
}

}  // namespace host
