/*
 * Finds the resident driver over the multiplex interrupt, copies its far entry points into
 * driver_table, and offers one wrapper for each slot. A wrapper loads registers, goes through
 * call_entry and returns the AX or BX the entry left. The slots lead to drv_default_entry until
 * drv_open has copied a driver's own.
 */
#include "driver/driver.h"

DriverFunctionTable driver_table;
uint16_t driver_calls = 0;
uint16_t driver_found = 0;

namespace {

void point_at_defaults() {
    const pc::FarPtr fallback = pc::code_address(drv_default_entry);
    for (pc::FarPtr& entry : driver_table.entry) entry = fallback;
}

void multiplex(uint16_t function, pc::Regs& r) {
    r.ax = function;
    pc::int86(0x2F, r);
}

// Entry `index` with the registers set up by the caller; the registers as the entry left them.
// The table's initial image points every entry at drv_default_entry, whose far address exists only
// once the program is loaded; until drv_open fills the table, a null slot stands for it.
pc::Regs call_entry(int index, pc::Regs r) {
    const pc::FarPtr entry = driver_table.entry[index];
    pc::call_far(entry.is_null() ? pc::code_address(drv_default_entry) : entry, r);
    return r;
}

}  // namespace

void drv_load_image() {
    driver_table = DriverFunctionTable{};
    driver_calls = 0;
    driver_found = 0;
}

// A zero here reads like success from drv_set_mixer_level, so only driver_found tells a caller
// that no usable driver is there.
void drv_default_entry(pc::Regs& regs) {
    regs.ax = 0;
}

uint16_t drv_check_installed() {
    pc::Regs r;
    r.bx = DRV_QUERY_WORD;
    r.cx = 0;
    r.dx = 0;
    multiplex(DRV_FN_CHECK, r);
    // If nothing answers and the registers come back unchanged, the XOR is 3F3Fh, not 5854h, and
    // the driver counts as absent.
    return uint16_t(r.bx ^ r.cx ^ r.dx) == DRV_SIGNATURE ? 0xFFFF : 0;
}

uint16_t drv_open() {
    // Counted before the search, so a failed first search is not repeated either.
    if (driver_calls++ != 0) return driver_found;
    point_at_defaults();
    if (!drv_check_installed()) return 0;

    pc::Regs version;
    multiplex(DRV_FN_VERSION, version);
    pc::Regs table;
    table.cx = 0;
    multiplex(DRV_FN_TABLE, table);

    // Version 1.02 arrives as CX = 3031h, BX = 3032h and fails the strict comparison; 1.03 ends in
    // 33h and passes.
    const int32_t found_version = int32_t((uint32_t(version.cx) << 16) | version.bx);
    if (found_version > DRV_MIN_VERSION) driver_found = 1;

    // After a four-entry copy, slots 4 to 9 keep the default.
    const int count = int16_t(table.cx) > DRV_BASIC_ENTRIES ? DRV_TABLE_ENTRIES : DRV_BASIC_ENTRIES;
    for (int i = 0; i < count; ++i) {
        // A slot is four bytes, offset word first: entry 2 has its offset at BX + 8 and its
        // segment at BX + 10.
        const uint16_t at = uint16_t(table.bx + i * 4);
        driver_table.entry[i] = pc::far_ptr(pc::peekw(pc::far_ptr(table.dx, uint16_t(at + 2))),
                                            pc::peekw(pc::far_ptr(table.dx, at)));
    }
    return driver_found;
}

uint16_t drv_set_mixer_level(uint16_t level, uint16_t path, uint16_t input) {
    pc::Regs r;
    r.bx = level;
    r.cx = path;
    r.dx = input;
    return call_entry(DRV_ENTRY_SET_MIXER_LEVEL, r).ax;
}

uint16_t drv_call_1(uint16_t path, uint16_t input) {
    pc::Regs r;
    r.bx = path;
    r.cx = input;
    return call_entry(DRV_ENTRY_SET_PATH, r).ax;
}

uint16_t drv_call_2(uint16_t input) {
    pc::Regs r;
    r.bx = input;
    return call_entry(DRV_ENTRY_GET_LEVEL, r).ax;
}

uint16_t drv_call_3(uint16_t input) {
    pc::Regs r;
    r.bx = input;
    return call_entry(DRV_ENTRY_GET_PATH, r).ax;
}

// Level and path travel in CX and DX here, not in BX and CX as for entry 0.
uint16_t drv_call_4(uint16_t level, uint16_t path) {
    pc::Regs r;
    r.cx = level;
    r.dx = path;
    return call_entry(DRV_ENTRY_SET_ALL, r).bx;
}

uint16_t drv_call_5(uint16_t input) {
    pc::Regs r;
    r.cx = input;
    return call_entry(DRV_ENTRY_MUTE, r).bx;
}

uint16_t drv_call_6() {
    return call_entry(DRV_ENTRY_CARD_BASE, pc::Regs{}).bx;
}

uint16_t drv_call_7() {
    return call_entry(DRV_ENTRY_INPUT_COUNT, pc::Regs{}).bx;
}

uint16_t drv_call_8(uint16_t a, uint16_t b) {
    pc::Regs r;
    r.bx = a;
    r.cx = b;
    return call_entry(DRV_ENTRY_RESERVED_8, r).bx;
}

// Uses the table's last slot; call_entry does not check its index.
uint16_t drv_call_9(uint16_t a, uint16_t b) {
    pc::Regs r;
    r.bx = a;
    r.cx = b;
    return call_entry(DRV_ENTRY_RESERVED_9, r).bx;
}
