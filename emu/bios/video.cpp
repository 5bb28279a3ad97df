#include "emu/bios/video.h"

#include <cstring>

#include "emu/bios/bios_data.h"

namespace emu {

namespace {
constexpr uint32_t PAGE_BYTES = 0x1000;  // a page of 80x25 text, rounded up as the CGA lays them out
constexpr int PAGES = 8;

// Where cell (row, col) of page `page` is in memory.
uint32_t cell_of(int page, int row, int col) {
    return TEXT_SCREEN + uint32_t(page) * PAGE_BYTES + uint32_t(row * SCREEN_COLS + col) * 2;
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

VideoBios::VideoBios(Machine& m) : m_(m) {}

void VideoBios::clear_screen() {
    // Video memory holds no vector: its bytes are written as they are.
    uint8_t* const memory = m_.memory.data();
    for (int p = 0; p < PAGES; ++p)
        for (int r = 0; r < SCREEN_ROWS; ++r)
            for (int c = 0; c < SCREEN_COLS; ++c) {
                memory[cell_of(p, r, c)] = ' ';
                memory[cell_of(p, r, c) + 1] = TEXT_ATTRIBUTE;
            }
}

int VideoBios::active_page() const {
    return m_.memory.read8(bda::ACTIVE_PAGE) & (PAGES - 1);
}

uint32_t VideoBios::cell(int row, int col) const {
    return cell_of(active_page(), row, col);
}

int VideoBios::cursor_row(int page) const {
    return m_.memory.read8(bda::CURSOR_POS + 2 * uint32_t(page & (PAGES - 1)) + 1);
}
int VideoBios::cursor_col(int page) const {
    return m_.memory.read8(bda::CURSOR_POS + 2 * uint32_t(page & (PAGES - 1)));
}
void VideoBios::set_cursor(int page, int row, int col) {
    m_.memory.write8(bda::CURSOR_POS + 2 * uint32_t(page & (PAGES - 1)), uint8_t(col));
    m_.memory.write8(bda::CURSOR_POS + 2 * uint32_t(page & (PAGES - 1)) + 1, uint8_t(row));
}

uint8_t VideoBios::char_at(int row, int col) const {
    return m_.memory.read8(cell(row, col));
}
const uint8_t* VideoBios::row_cells(int row) const {
    return m_.memory.data() + cell(row, 0);
}
uint8_t VideoBios::attr_at(int row, int col) const {
    return m_.memory.read8(cell(row, col) + 1);
}
int VideoBios::cursor_row() const {
    return cursor_row(active_page());
}
int VideoBios::cursor_col() const {
    return cursor_col(active_page());
}

void VideoBios::set_cursor(int row, int col) {
    set_cursor(active_page(), row, col);
}

// Rows move a row at a time: a row's cells are contiguous in video memory, and each source row
// is read before it is overwritten (up: sources lie below, taken top first; down: the reverse).
void VideoBios::scroll_up(int lines, int top, int left, int bottom, int right, uint8_t attr) {
    const int height = bottom - top + 1;
    if (lines <= 0 || lines > height) lines = height;
    for (int r = top; r <= bottom; ++r) move_row(r, r + lines > bottom ? -1 : r + lines, left, right, attr);
}

void VideoBios::scroll_down(int lines, int top, int left, int bottom, int right, uint8_t attr) {
    const int height = bottom - top + 1;
    if (lines <= 0 || lines > height) lines = height;
    for (int r = bottom; r >= top; --r) move_row(r, r - lines < top ? -1 : r - lines, left, right, attr);
}

void VideoBios::move_row(int row, int from, int left, int right, uint8_t attr) {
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

void VideoBios::teletype(uint8_t ch) {
    teletype_run(&ch, 1);
}

void VideoBios::charge(size_t characters) {
    m_.advance(TimeNs(characters) * m_.settings().teletype_char_ns);
}

void VideoBios::teletype_run(const uint8_t* text, size_t count) {
    // The cursor is read once and written once: nothing else moves it while the run is drawn; nor
    // does the page shown change.
    const int page = active_page();
    uint8_t* memory = m_.memory.data();
    int row = cursor_row(page);
    int col = cursor_col(page);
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
                const size_t n = draw_stretch(memory + cell_of(page, row, col), text + i, most);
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
    set_cursor(page, row, col);
    charge(count);
}

void VideoBios::set_mode() {  // only 80x25 colour text exists here: every page cleared, page 0 shown
    m_.memory.write8(bda::ACTIVE_PAGE, 0);
    m_.memory.write16(bda::PAGE_START, 0);
    clear_screen();
    for (int p = 0; p < PAGES; ++p) set_cursor(p, 0, 0);
}

void VideoBios::show_page(uint8_t page) {
    if (page >= PAGES) return;
    m_.memory.write8(bda::ACTIVE_PAGE, page);
    m_.memory.write16(bda::PAGE_START, uint16_t(page * PAGE_BYTES));
}

void VideoBios::scroll_window(const pc::Regs& r) {
    const int top = pc::high_byte(r.cx), left = pc::low_byte(r.cx);
    const int bottom = pc::high_byte(r.dx) < SCREEN_ROWS ? pc::high_byte(r.dx) : SCREEN_ROWS - 1;
    const int right = pc::low_byte(r.dx) < SCREEN_COLS ? pc::low_byte(r.dx) : SCREEN_COLS - 1;
    const int lines = pc::low_byte(r.ax);
    if (pc::high_byte(r.ax) == 0x06)
        scroll_up(lines, top, left, bottom, right, pc::high_byte(r.bx));
    else
        scroll_down(lines, top, left, bottom, right, pc::high_byte(r.bx));
}

void VideoBios::write_cells(int page, const pc::Regs& r) {
    const uint8_t ch = pc::low_byte(r.ax);
    const bool with_attribute = pc::high_byte(r.ax) == 0x09;
    int pos = cursor_row(page) * SCREEN_COLS + cursor_col(page);
    size_t written = 0;
    for (int i = 0; i < r.cx && pos < SCREEN_ROWS * SCREEN_COLS; ++i, ++pos, ++written) {
        const uint32_t at = cell_of(page, pos / SCREEN_COLS, pos % SCREEN_COLS);
        m_.memory.write8(at, ch);
        if (with_attribute) m_.memory.write8(at + 1, pc::low_byte(r.bx));
    }
    charge(written);
}

void VideoBios::service(pc::Regs& r) {
    m_.sti();
    const uint8_t al = pc::low_byte(r.ax);
    const int page = pc::high_byte(r.bx) & (PAGES - 1);  // BH, where a function takes a page
    switch (pc::high_byte(r.ax)) {
        case 0x00:
            set_mode();
            break;
        case 0x01:
            m_.memory.write16(bda::CURSOR_SHAPE, r.cx);
            break;
        case 0x02:
            set_cursor(page, pc::high_byte(r.dx), pc::low_byte(r.dx));
            if (page == active_page()) ++cursor_placements;
            break;
        case 0x03:
            r.dx = uint16_t((cursor_row(page) << 8) | cursor_col(page));
            r.cx = m_.memory.read16(bda::CURSOR_SHAPE);
            break;
        case 0x05:
            show_page(al);
            break;
        case 0x06:
        case 0x07:
            scroll_window(r);
            break;
        case 0x08: {
            const uint32_t at = cell_of(page, cursor_row(page), cursor_col(page));
            r.ax = uint16_t((m_.memory.read8(at + 1) << 8) | m_.memory.read8(at));
            break;
        }
        case 0x09:
        case 0x0A:
            write_cells(page, r);
            break;
        case 0x0E:  // on the page shown, whatever BH says (as DOSBox's BIOS has it)
            teletype(al);
            break;
        case 0x0F:
            r.ax = uint16_t((SCREEN_COLS << 8) | m_.memory.read8(bda::VIDEO_MODE));
            r.bx = uint16_t((r.bx & 0x00FF) | active_page() << 8);
            break;
        default:
            break;
    }
}

}  // namespace emu
