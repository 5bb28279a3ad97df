#include "emu/bios/bios.h"

#include <cstring>

#include "emu/keyboard.h"

namespace emu {

namespace {
constexpr uint16_t KBD_BUFFER_START = 0x001E;  // offsets in segment 0040h
constexpr uint16_t KBD_BUFFER_END = 0x003E;

uint32_t cell(int row, int col) {
    return TEXT_SCREEN + uint32_t(row * SCREEN_COLS + col) * 2;
}

// Whether the teletype draws `ch` in a cell (every byte but bell, backspace, line feed and return).
bool draws_a_cell(uint8_t ch) {
    constexpr unsigned LINE_CONTROL = 1u << 0x07 | 1u << 0x08 | 1u << 0x0A | 1u << 0x0D;
    return ch > 0x0D || !((LINE_CONTROL >> ch) & 1);
}

// Four characters spread to the character bytes of four cells (the even bytes of a word of 8).
uint64_t spread_to_cells(uint64_t four) {
    four = (four | four << 16) & 0x0000FFFF0000FFFFu;
    return (four | four << 8) & 0x00FF00FF00FF00FFu;
}

// Draws up to `most` characters of `text` side by side into `cells` (the first draws a cell):
// eight at a time while none of them is below 0Eh (each of those is drawn), then one by one while
// they draw a cell; returns how many. (A byte below 0Eh sets its high bit in the difference, and
// the borrow sets only bits above such a byte: the test is exact for the eight.)
size_t draw_stretch(uint8_t* cells, const uint8_t* text, size_t most) {
    constexpr uint64_t ONES = 0x0101010101010101u, HIGH = 0x8080808080808080u;
    constexpr uint64_t ATTRIBUTES = 0xFF00FF00FF00FF00u;
    size_t n = 0;
    for (; n + 8 <= most; n += 8) {
        uint64_t w;
        std::memcpy(&w, text + n, sizeof w);
        if (((w - 0x0E * ONES) & ~w & HIGH) != 0) break;
        uint64_t c[2];
        std::memcpy(c, cells + 2 * n, sizeof c);
        c[0] = (c[0] & ATTRIBUTES) | spread_to_cells(w & 0xFFFFFFFFu);
        c[1] = (c[1] & ATTRIBUTES) | spread_to_cells(w >> 32);
        std::memcpy(cells + 2 * n, c, sizeof c);
    }
    for (; n < most && draws_a_cell(text[n]); ++n) cells[2 * n] = text[n];
    return n;
}
}  // namespace

Bios::Bios(Machine& m) : m_(m) {
    init_data_area();
    install_vectors();
    init_pics();
    // The POST sets channel 4 of the second DMA controller to cascade the first one, and unmasks it.
    m_.io.write(0xD6, 0xC0);
    m_.io.write(0xD4, 0x00);
    for (int r = 0; r < SCREEN_ROWS; ++r)
        for (int c = 0; c < SCREEN_COLS; ++c) {
            m_.memory.write8(cell(r, c), ' ');
            m_.memory.write8(cell(r, c) + 1, TEXT_ATTRIBUTE);
        }
}

void Bios::init_data_area() {
    Memory& mem = m_.memory;
    mem.write16(bda::MEMORY_KIB, uint16_t(m_.settings().memory_kib));
    mem.write16(bda::KBD_HEAD, KBD_BUFFER_START);
    mem.write16(bda::KBD_TAIL, KBD_BUFFER_START);
    mem.write16(bda::KBD_START, KBD_BUFFER_START);
    mem.write16(bda::KBD_END, KBD_BUFFER_END);
    mem.write8(bda::VIDEO_MODE, 0x03);
    mem.write16(bda::VIDEO_COLUMNS, SCREEN_COLS);
    mem.write8(bda::VIDEO_ROWS_M1, SCREEN_ROWS - 1);
    mem.write16(bda::CURSOR_SHAPE, 0x0607);
    uint16_t equipment = 0x0021;  // colour 80x25, a maths co-processor socket empty
    if (m_.settings().game_adapter) equipment |= EQUIPMENT_GAME_ADAPTER;
    mem.write16(0x410, equipment);
}

void Bios::init_pics() {
    // As the POST programs them: edge triggered, cascade, 8086 mode.
    m_.io.write(0x20, 0x11);
    m_.io.write(0x21, 0x08);
    m_.io.write(0x21, 0x04);
    m_.io.write(0x21, 0x01);
    m_.io.write(0xA0, 0x11);
    m_.io.write(0xA1, 0x70);
    m_.io.write(0xA1, 0x02);
    m_.io.write(0xA1, 0x01);
    m_.io.write(0x21, 0xF8);  // timer, keyboard and the cascade
    // IRQ 9 is the bus's IRQ 2 on the AT: open, so that a card on line 2 reaches INT 71h, which
    // hands it on to INT 0Ah, where software written for IRQ 2 hooks it.
    m_.io.write(0xA1, 0xFD);
}

void Bios::install_vectors() {
    const uint16_t seg = layout::BIOS_SEG;
    const pc::FarPtr iret = m_.add_routine(Owner::Bios, seg, "BIOS dummy IRET", [](pc::Regs&) {});
    for (int n = 0; n < 256; ++n) m_.set_vector(uint8_t(n), iret);
    auto add = [&](uint8_t n, const char* name, std::function<void(pc::Regs&)> body) {
        m_.set_vector(n, m_.add_routine(Owner::Bios, seg, name, std::move(body)));
    };
    add(0x08, "BIOS IRQ 0 timer", [this](pc::Regs&) { irq0(); });
    add(0x09, "BIOS IRQ 1 keyboard", [this](pc::Regs&) { irq1(); });
    for (int irq = 2; irq < 8; ++irq)
        add(uint8_t(0x08 + irq), "BIOS unexpected interrupt", [this, irq](pc::Regs&) { unexpected(irq); });
    for (int irq = 8; irq < 16; ++irq) {
        if (irq == 9) {
            add(0x71, "BIOS IRQ 9 redirect", [this](pc::Regs& r) {
                m_.io.write(0xA0, 0x20);  // end it at the slave, then run what IRQ 2 runs
                m_.interrupt(0x0A, r);
            });
            continue;
        }
        add(uint8_t(0x68 + irq), "BIOS unexpected interrupt", [this, irq](pc::Regs&) { unexpected(irq); });
    }
    add(0x10, "BIOS video", [this](pc::Regs& r) { video(r); });
    video_routine_ = m_.vector(0x10);
    add(0x11, "BIOS equipment", [this](pc::Regs& r) { r.ax = m_.memory.read16(0x410); });
    add(0x12, "BIOS memory size", [this](pc::Regs& r) { r.ax = m_.memory.read16(bda::MEMORY_KIB); });
    add(0x15, "BIOS system services", [this](pc::Regs& r) { system_service(r); });
    add(0x16, "BIOS keyboard", [this](pc::Regs& r) { keyboard_service(r); });
    keyboard_routine_ = m_.vector(0x16);
    add(0x1A, "BIOS time of day", [this](pc::Regs& r) { time_service(r); });
}

// --- interrupts ------------------------------------------------------------------------------

void Bios::irq0() {
    uint32_t ticks =
        m_.memory.read16(bda::TICK_COUNT) | (uint32_t(m_.memory.read16(bda::TICK_COUNT + 2)) << 16);
    if (++ticks >= TICKS_PER_DAY) {
        ticks = 0;
        m_.memory.write8(bda::MIDNIGHT, 1);
    }
    m_.memory.write16(bda::TICK_COUNT, uint16_t(ticks));
    m_.memory.write16(bda::TICK_COUNT + 2, uint16_t(ticks >> 16));
    pc::Regs r;
    m_.interrupt(0x1C, r);
    m_.io.write(0x20, 0x20);
}

void Bios::irq1() {
    (void)m_.io.read(0x60);
    const Keystroke key = m_.keyboard().current();
    if (key.ctrl_break) {
        flush_keys();
        store_key(0x0000);
        m_.memory.write8(bda::BREAK_FLAG, uint8_t(m_.memory.read8(bda::BREAK_FLAG) | 0x80));
        m_.io.write(0x20, 0x20);
        pc::Regs r;
        m_.sti();
        m_.interrupt(0x1B, r);
        return;
    }
    store_key(key.bios_key);
    m_.io.write(0x20, 0x20);
}

void Bios::unexpected(int irq) {
    // The AT's handler: record what is in service, mask the line, end the interrupt.
    if (irq >= 8) {
        m_.io.write(0xA0, 0x0B);
        const uint8_t isr = m_.io.read(0xA0);
        m_.memory.write8(bda::INTR_FLAG, isr);
        m_.io.write(0xA1, uint8_t(m_.io.read(0xA1) | isr));
        m_.io.write(0xA0, 0x20);
        m_.io.write(0x20, 0x20);
        return;
    }
    m_.io.write(0x20, 0x0B);
    const uint8_t isr = m_.io.read(0x20);
    m_.io.write(0x20, 0x0A);
    if (isr == 0) {  // a spurious request: nothing in service, nothing to end
        m_.memory.write8(bda::INTR_FLAG, 0xFF);
        return;
    }
    m_.memory.write8(bda::INTR_FLAG, isr);
    if (!(isr & 0x04)) m_.io.write(0x21, uint8_t(m_.io.read(0x21) | isr));
    m_.io.write(0x20, 0x20);
}

// --- keyboard buffer ---------------------------------------------------------------------------

bool Bios::key_waiting() const {
    return m_.memory.read16(bda::KBD_HEAD) != m_.memory.read16(bda::KBD_TAIL);
}

uint16_t Bios::peek_key() const {
    return m_.memory.read16(bda::BASE + m_.memory.read16(bda::KBD_HEAD));
}

uint16_t Bios::take_key() {
    const uint16_t head = m_.memory.read16(bda::KBD_HEAD);
    const uint16_t key = m_.memory.read16(bda::BASE + head);
    uint16_t next = uint16_t(head + 2);
    if (next >= m_.memory.read16(bda::KBD_END)) next = m_.memory.read16(bda::KBD_START);
    m_.memory.write16(bda::KBD_HEAD, next);
    return key;
}

void Bios::flush_keys() {
    m_.memory.write16(bda::KBD_HEAD, m_.memory.read16(bda::KBD_TAIL));
}

bool Bios::store_key(uint16_t key) {
    const uint16_t tail = m_.memory.read16(bda::KBD_TAIL);
    uint16_t next = uint16_t(tail + 2);
    if (next >= m_.memory.read16(bda::KBD_END)) next = m_.memory.read16(bda::KBD_START);
    if (next == m_.memory.read16(bda::KBD_HEAD)) return false;  // full: the AT beeps and drops it
    m_.memory.write16(bda::BASE + tail, key);
    m_.memory.write16(bda::KBD_TAIL, next);
    m_.note_event();
    return true;
}

void Bios::keyboard_service(pc::Regs& r) {
    m_.sti();
    const uint8_t fn = pc::high_byte(r.ax);
    switch (fn) {
        case 0x00:
        case 0x10:
            while (!key_waiting()) {
                m_.step(1000);
                m_.poll(poll_id::KEYBOARD_WAIT, 0, PollKind::Input);
            }
            r.ax = take_key();
            if (fn == 0x00 && pc::low_byte(r.ax) == 0xE0) r.ax &= 0xFF00;  // enhanced keys look standard
            break;
        case 0x01:
        case 0x11:
            if (key_waiting()) {
                r.ax = peek_key();
                r.flags &= uint16_t(~pc::FLAG_ZERO);
            } else {
                r.flags |= pc::FLAG_ZERO;
            }
            break;
        case 0x02:
            r.ax = uint16_t((r.ax & 0xFF00) | m_.memory.read8(bda::KBD_FLAGS));
            break;
        default:
            break;
    }
}

// --- time -----------------------------------------------------------------------------------

uint32_t Bios::tick_count() const {
    return m_.memory.read16(bda::TICK_COUNT) | (uint32_t(m_.memory.read16(bda::TICK_COUNT + 2)) << 16);
}

void Bios::time_service(pc::Regs& r) {
    switch (pc::high_byte(r.ax)) {
        case 0x00: {
            const uint32_t ticks = tick_count();
            r.cx = uint16_t(ticks >> 16);
            r.dx = uint16_t(ticks);
            r.ax = uint16_t((r.ax & 0xFF00) | m_.memory.read8(bda::MIDNIGHT));
            m_.memory.write8(bda::MIDNIGHT, 0);
            m_.poll(poll_id::TICK_COUNT, ticks, PollKind::Time);
            break;
        }
        case 0x01:
            m_.memory.write16(bda::TICK_COUNT, r.dx);
            m_.memory.write16(bda::TICK_COUNT + 2, r.cx);
            m_.memory.write8(bda::MIDNIGHT, 0);
            break;
        default:
            r.flags |= pc::FLAG_CARRY;
            break;
    }
}

void Bios::system_service(pc::Regs& r) {
    m_.sti();
    if (pc::high_byte(r.ax) == 0x84) {
        joystick_service(r);
        return;
    }
    r.ax = uint16_t((r.ax & 0x00FF) | 0x8600);  // function not supported
    r.flags |= pc::FLAG_CARRY;
}

// --- video ----------------------------------------------------------------------------------

uint8_t Bios::char_at(int row, int col) const {
    return m_.memory.read8(cell(row, col));
}
const uint8_t* Bios::row_cells(int row) const {
    return m_.memory.data() + cell(row, 0);
}
uint8_t Bios::attr_at(int row, int col) const {
    return m_.memory.read8(cell(row, col) + 1);
}
int Bios::cursor_row() const {
    return m_.memory.read8(bda::CURSOR_POS + 1);
}
int Bios::cursor_col() const {
    return m_.memory.read8(bda::CURSOR_POS);
}

void Bios::set_cursor(int row, int col) {
    m_.memory.write8(bda::CURSOR_POS, uint8_t(col));
    m_.memory.write8(bda::CURSOR_POS + 1, uint8_t(row));
}

// Rows move a row at a time: a row's cells are contiguous in video memory, and each source row
// is read before it is overwritten (up: sources lie below, taken top first; down: the reverse).
void Bios::scroll_up(int lines, int top, int left, int bottom, int right, uint8_t attr) {
    const int height = bottom - top + 1;
    if (lines <= 0 || lines > height) lines = height;
    for (int r = top; r <= bottom; ++r) move_row(r, r + lines > bottom ? -1 : r + lines, left, right, attr);
}

void Bios::scroll_down(int lines, int top, int left, int bottom, int right, uint8_t attr) {
    const int height = bottom - top + 1;
    if (lines <= 0 || lines > height) lines = height;
    for (int r = bottom; r >= top; --r) move_row(r, r - lines < top ? -1 : r - lines, left, right, attr);
}

void Bios::move_row(int row, int from, int left, int right, uint8_t attr) {
    if (left > right) return;
    uint8_t* cells = m_.memory.data() + cell(row, left);
    const size_t width = size_t(right - left + 1);
    if (from >= 0) {
        std::memmove(cells, m_.memory.data() + cell(from, left), 2 * width);
        return;
    }
    for (size_t c = 0; c < width; ++c) {
        cells[2 * c] = ' ';
        cells[2 * c + 1] = attr;
    }
}

void Bios::teletype(uint8_t ch) {
    teletype_run(&ch, 1);
}

void Bios::teletype_run(const uint8_t* text, size_t count) {
    // The cursor is read once and written once: nothing else moves it while the run is drawn.
    uint8_t* memory = m_.memory.data();
    int row = cursor_row();
    int col = cursor_col();
    for (size_t i = 0; i < count; ++i) {
        const uint8_t ch = text[i];
        switch (ch) {
            case 0x07:
                continue;  // the bell: no speaker on this machine's console
            case 0x08:
                if (col > 0) --col;
                break;
            case 0x0A:
                ++row;
                break;
            case 0x0D:
                col = 0;
                break;
            default: {
                // A stretch of characters drawn side by side, up to the end of the row (a single
                // one where the cursor is off the screen, as the next step scrolls or wraps).
                const size_t room = row < SCREEN_ROWS && col < SCREEN_COLS ? size_t(SCREEN_COLS - col) : 1;
                const size_t most = room < count - i ? room : count - i;
                const size_t n = draw_stretch(memory + cell(row, col), text + i, most);
                i += n - 1;
                col += int(n);
                if (col >= SCREEN_COLS) {
                    col = 0;
                    ++row;
                }
                break;
            }
        }
        if (row >= SCREEN_ROWS) {
            // Scrolling keeps the attribute of the cell under the cursor for the new line.
            scroll_up(1, 0, 0, SCREEN_ROWS - 1, SCREEN_COLS - 1, attr_at(SCREEN_ROWS - 1, 0));
            row = SCREEN_ROWS - 1;
        }
    }
    set_cursor(row, col);
}

void Bios::video(pc::Regs& r) {
    m_.sti();
    const uint8_t fn = pc::high_byte(r.ax);
    const uint8_t al = pc::low_byte(r.ax);
    switch (fn) {
        case 0x00:  // set mode: only 80x25 colour text exists here; clears the screen
            scroll_up(0, 0, 0, SCREEN_ROWS - 1, SCREEN_COLS - 1, TEXT_ATTRIBUTE);
            set_cursor(0, 0);
            break;
        case 0x01:
            m_.memory.write16(bda::CURSOR_SHAPE, r.cx);
            break;
        case 0x02:
            if (pc::high_byte(r.bx) == 0) {
                set_cursor(pc::high_byte(r.dx), pc::low_byte(r.dx));
                ++cursor_placements;
            }
            break;
        case 0x03:
            r.dx = uint16_t((cursor_row() << 8) | cursor_col());
            r.cx = m_.memory.read16(bda::CURSOR_SHAPE);
            break;
        case 0x06:
        case 0x07: {
            const int top = pc::high_byte(r.cx), left = pc::low_byte(r.cx);
            const int bottom = pc::high_byte(r.dx) < SCREEN_ROWS ? pc::high_byte(r.dx) : SCREEN_ROWS - 1;
            const int right = pc::low_byte(r.dx) < SCREEN_COLS ? pc::low_byte(r.dx) : SCREEN_COLS - 1;
            if (fn == 0x06)
                scroll_up(al, top, left, bottom, right, pc::high_byte(r.bx));
            else
                scroll_down(al, top, left, bottom, right, pc::high_byte(r.bx));
            break;
        }
        case 0x08:
            r.ax = uint16_t((attr_at(cursor_row(), cursor_col()) << 8) | char_at(cursor_row(), cursor_col()));
            break;
        case 0x09:
        case 0x0A: {
            int pos = cursor_row() * SCREEN_COLS + cursor_col();
            for (int i = 0; i < r.cx && pos < SCREEN_ROWS * SCREEN_COLS; ++i, ++pos) {
                m_.memory.write8(TEXT_SCREEN + uint32_t(pos) * 2, al);
                if (fn == 0x09) m_.memory.write8(TEXT_SCREEN + uint32_t(pos) * 2 + 1, pc::low_byte(r.bx));
            }
            break;
        }
        case 0x0E:
            teletype(al);
            break;
        case 0x0F:
            r.ax = uint16_t((SCREEN_COLS << 8) | m_.memory.read8(bda::VIDEO_MODE));
            r.bx &= 0x00FF;
            break;
        default:
            break;
    }
}

}  // namespace emu
