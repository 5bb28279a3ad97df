// The AT BIOS as the program and DOS use it. At power-on it sets every vector (unused ones to an
// IRET), initialises the 8259 pair (master vectors 08h-0Fh, slave 70h-77h, slave on IR2; IRQ 0, 1,
// 2 and 9 unmasked) and the BIOS data area, and clears the 80x25 colour text screen.
//   INT 08h  IRQ 0: tick count at 0040:006C, midnight flag, INT 1Ch, EOI
//   INT 09h  IRQ 1: keystroke into the buffer at 0040:001E; Ctrl-Break flushes it, stores 0000h,
//            sets bit 7 of 0040:0071 and calls INT 1Bh
//   INT 0Ah-0Fh, 70h-77h  other lines: the AT's "unexpected interrupt" handler (records the
//            in-service bits at 0040:006B, masks the line, sends EOI); INT 71h (IRQ 9, the bus's
//            IRQ 2) sends EOI to the slave and calls INT 0Ah, whose owner ends it at the master
//   INT 10h  video: 00h mode, 02h/03h cursor, 06h/07h scroll, 08h/09h/0Ah characters, 0Eh teletype,
//            0Fh mode query
//   INT 11h/12h  equipment word, memory size
//   INT 15h  system services: 84h joystick (joystick_service.cpp); other functions CF set, AH=86h
//   INT 16h  keyboard: 00h/10h read, 01h/11h status (ZF), 02h shift flags
//   INT 1Ah  time of day: 00h read the tick count (CX:DX, AL = midnight), 01h set it
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "emu/machine.h"

namespace emu {

constexpr int SCREEN_COLS = 80;
constexpr int SCREEN_ROWS = 25;
constexpr uint32_t TEXT_SCREEN = uint32_t(layout::TEXT_SCREEN_SEG) << 4;
constexpr uint8_t TEXT_ATTRIBUTE = 0x07;  // light grey on black

namespace bda {
constexpr uint32_t BASE = 0x400;
constexpr uint32_t MEMORY_KIB = 0x413;
constexpr uint32_t KBD_FLAGS = 0x417;
constexpr uint32_t KBD_HEAD = 0x41A;
constexpr uint32_t KBD_TAIL = 0x41C;
constexpr uint32_t KBD_BUFFER = 0x41E;  // 16 words; offsets relative to 0040:0000
constexpr uint32_t VIDEO_MODE = 0x449;
constexpr uint32_t VIDEO_COLUMNS = 0x44A;
constexpr uint32_t CURSOR_POS = 0x450;  // page 0: column, then row
constexpr uint32_t CURSOR_SHAPE = 0x460;
constexpr uint32_t ACTIVE_PAGE = 0x462;
constexpr uint32_t INTR_FLAG = 0x46B;
constexpr uint32_t TICK_COUNT = 0x46C;
constexpr uint32_t MIDNIGHT = 0x470;
constexpr uint32_t BREAK_FLAG = 0x471;
constexpr uint32_t KBD_START = 0x480;
constexpr uint32_t KBD_END = 0x482;
constexpr uint32_t VIDEO_ROWS_M1 = 0x484;
}  // namespace bda

constexpr uint32_t TICKS_PER_DAY = 0x1800B0;

// The game adapter's sockets as INT 15h function 84h measures them. `axes` are the counts the BIOS
// returns for the four resistive inputs; `switches_pressed` has a set bit for each switch held. With
// nothing attached the inputs read as absent whatever the fields hold (counts 0, no switch held).
// Sources that drive joystick A only leave B's axes at 0, which is how an absent stick reads.
struct JoystickPort {
    bool attached = false;
    uint16_t axes[4] = {0, 0, 0, 0};  // A x, A y, B x, B y
    uint8_t switches_pressed = 0;     // bit 0..3: A1, A2, B1, B2
};

// Equipment word bit: a game adapter is installed (the POST found one).
constexpr uint16_t EQUIPMENT_GAME_ADAPTER = 0x1000;

class Bios {
  public:
    explicit Bios(Machine& m);

    // The text screen, as the host draws it.
    uint8_t char_at(int row, int col) const;
    // The 2 * SCREEN_COLS bytes of a row's cells (character, attribute) in video memory, for a
    // host that compares rows per line written.
    const uint8_t* row_cells(int row) const;
    uint8_t attr_at(int row, int col) const;
    int cursor_row() const;
    int cursor_col() const;
    void set_cursor(int row, int col);
    void teletype(uint8_t ch);
    // INT 10h function 0Eh for each of `count` bytes in turn.
    void teletype_run(const uint8_t* text, size_t count);
    // INT 10h's own routine: teletype output through it is the same as calling teletype while
    // the vector still holds it.
    pc::FarPtr video_routine() const { return video_routine_; }
    // INT 16h's own routine and its body, for firmware that has seen the vector still holds it.
    pc::FarPtr keyboard_routine() const { return keyboard_routine_; }
    void keyboard_service(pc::Regs& r);
    uint32_t tick_count() const;

    // The game port, read by INT 15h function 84h. The host and the script move it with
    // set_joystick(), which wakes an idle program and tells on_joystick_change.
    JoystickPort joystick;
    void set_joystick(const JoystickPort& port);
    std::function<void(const JoystickPort&)> on_joystick_change;
    // How often the program has placed the cursor itself (INT 10h function 02h), so that a console
    // that only sees the bytes can tell a redraw in place from new text.
    uint64_t cursor_placements = 0;
    // How often the program has read the joystick (INT 15h function 84h), for the host's account of
    // what the program is doing.
    uint64_t joystick_reads = 0;

    // Keyboard buffer helpers shared with DOS.
    bool key_waiting() const;
    uint16_t peek_key() const;
    uint16_t take_key();
    void flush_keys();

  private:
    void install_vectors();
    void init_pics();
    void init_data_area();
    void video(pc::Regs& r);
    void time_service(pc::Regs& r);
    void system_service(pc::Regs& r);
    void joystick_service(pc::Regs& r);
    void irq0();
    void irq1();
    void unexpected(int irq);
    void scroll_up(int lines, int top, int left, int bottom, int right, uint8_t attr);
    void scroll_down(int lines, int top, int left, int bottom, int right, uint8_t attr);
    // Columns left..right of `row` become those of row `from`, or blanks in `attr` when from < 0.
    void move_row(int row, int from, int left, int right, uint8_t attr);
    bool store_key(uint16_t key);

    Machine& m_;
    pc::FarPtr video_routine_;
    pc::FarPtr keyboard_routine_;
};

}  // namespace emu
