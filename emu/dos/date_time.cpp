// The date and the time of day (2Ah-2Dh): the date a fixed one, the time the BIOS's tick count since
// its midnight, so that runs repeat.
#include "emu/bios/bios.h"
#include "emu/dos/dos.h"

namespace emu {

namespace {
// Monday, 2 January 1995.
constexpr int START_YEAR = 1995, START_MONTH = 1, START_DAY = 2, START_WEEKDAY = 1;
constexpr uint32_t TICKS_PER_HOUR = 65543;  // 1193180 / 65536 Hz, as DOS converts the count
}  // namespace

void Dos::date(pc::Regs& r) {
    r.cx = START_YEAR;
    r.dx = uint16_t(START_MONTH << 8 | START_DAY);
    r.ax = uint16_t((r.ax & 0xFF00) | START_WEEKDAY);
}

void Dos::time(pc::Regs& r) {
    const uint32_t ticks = m_.bios().tick_count();
    const uint32_t hours = ticks / TICKS_PER_HOUR;
    const uint64_t hundredths = (uint64_t(ticks % TICKS_PER_HOUR) * 360000) / TICKS_PER_HOUR;
    r.cx = uint16_t(hours << 8 | (hundredths / 6000));
    r.dx = uint16_t((hundredths % 6000) / 100 << 8 | (hundredths % 100));
}

void Dos::set_time(pc::Regs& r) {  // in the BIOS's count
    const uint8_t h = pc::high_byte(r.cx), mi = pc::low_byte(r.cx), s = pc::high_byte(r.dx),
                  c = pc::low_byte(r.dx);
    if (h > 23 || mi > 59 || s > 59 || c > 99) {
        r.ax = uint16_t((r.ax & 0xFF00) | 0xFF);
        return;
    }
    const uint64_t hundredths = ((uint64_t(h) * 60 + mi) * 60 + s) * 100 + c;
    const uint32_t count = uint32_t(hundredths * TICKS_PER_HOUR / 360000);
    pc::Regs set;
    set.ax = 0x0100;
    set.cx = uint16_t(count >> 16);
    set.dx = uint16_t(count);
    m_.interrupt(0x1A, set);
    r.ax &= 0xFF00;
}

}  // namespace emu
