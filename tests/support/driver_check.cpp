/*
 * Runs the sound driver's interface from the program's side and prints what comes back, judging
 * nothing itself. After the driver image is loaded, the INT 2Fh functions are called with known
 * register values, then the shadow bytes and the entry table they point to are dumped, and one
 * entry is called far. The mixer entries follow, and after most of them the input is read back
 * both through the driver and from the card's ports, so the two can be compared in the output.
 */
#include "support/driver_check.h"

#include "driver/driver.h"
#include "pc/pc.h"

namespace {

pc::Regs multiplex(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    pc::Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    pc::int86(0x2F, r);
    return r;
}

void print_regs(const char* what, const pc::Regs& r) {
    pc::printf("%s: AX %04X BX %04X CX %04X DX %04X SI %04X DI %04X DS %04X ES %04X\n", what, r.ax, r.bx,
               r.cx, r.dx, r.si, r.di, r.ds, r.es);
}

// Each general register gets a value of its own, so a register the call changed stands out from
// one it left alone. BX holds 0x1111 here, which is why the first function in the list below runs
// without the query word.
pc::Regs sample_regs(uint16_t ax) {
    pc::Regs r;
    r.ax = ax;
    r.bx = 0x1111;
    r.cx = 0x2222;
    r.dx = 0x3333;
    r.si = 0x4444;
    r.di = 0x5555;
    r.es = 0x0123;
    r.ds = pc::data_address(0).seg;
    return r;
}

// Every register after each multiplex function: what it answers, and what it leaves alone.
void check_multiplex() {
    const pc::Regs check = multiplex(DRV_FN_CHECK, DRV_QUERY_WORD);
    // The three registers are folded into one word by XOR, so the line shows their combined value
    // and not the single ones.
    pc::printf("BC00h: AX %04X, BX^CX^DX %04X\n", check.ax, uint16_t(check.bx ^ check.cx ^ check.dx));
    struct Function {
        const char* what;
        uint16_t ax;
    };
    const Function functions[] = {{"BC00h without the query word", DRV_FN_CHECK},
                                  {"BC01h", DRV_FN_VERSION},
                                  {"BC02h", DRV_FN_SHADOW},
                                  {"BC03h", DRV_FN_TABLE},
                                  {"BC04h", DRV_FN_DMA_IRQ},
                                  {"BC7Fh, unknown", 0xBC7F},
                                  {"1200h, another multiplex id", 0x1200}};
    for (const Function& f : functions) {
        // Fresh registers for each function keep one answer from becoming the next one's input.
        pc::Regs r = sample_regs(f.ax);
        pc::int86(0x2F, r);
        print_regs(f.what, r);
    }
    const pc::Regs shadow = multiplex(DRV_FN_SHADOW);
    // DX:BX is taken as a pointer to the shadow only when AX carries the signature; otherwise
    // those registers mean nothing and the dump is skipped.
    if (shadow.ax == DRV_SIGNATURE) {
        pc::printf("the shadow's bytes:");
        for (uint16_t i = 0; i < 36; ++i)
            pc::printf(" %02X", pc::peekb(pc::far_ptr(shadow.dx, uint16_t(shadow.bx + i))));
        pc::printf("\n");
    }
    const pc::Regs table = multiplex(DRV_FN_TABLE);
    // A present driver answers the check with FFh in the low byte of AX. Without that the table
    // pointer can't be followed, so the rest of the function is left out.
    if (check.ax != (DRV_FN_CHECK | 0xFF)) return;
    pc::printf("the entries:");
    // Each entry is a far pointer of four bytes, offset word first. Entry 2 has its offset at BX +
    // 8 and its segment at BX + 10, and is printed segment first.
    for (uint16_t i = 0; i < DRV_TABLE_ENTRIES; ++i)
        pc::printf(" %04X:%04X", pc::peekw(pc::far_ptr(table.dx, uint16_t(table.bx + 4 * i + 2))),
                   pc::peekw(pc::far_ptr(table.dx, uint16_t(table.bx + 4 * i))));
    pc::printf("\n");
    // An entry called far with every register set: what it hands back, and what it keeps.
    const pc::FarPtr input_count =
        pc::far_ptr(pc::peekw(pc::far_ptr(table.dx, uint16_t(table.bx + 4 * DRV_ENTRY_INPUT_COUNT + 2))),
                    pc::peekw(pc::far_ptr(table.dx, uint16_t(table.bx + 4 * DRV_ENTRY_INPUT_COUNT))));
    // A null entry has no code to call.
    if (input_count.is_null()) return;
    pc::Regs r = sample_regs(0x6666);
    pc::call_far(input_count, r);
    print_regs("entry 7 called far", r);
}

// What an entry answered, then input `input`'s level and path as the driver reads them and as the
// card's mixer holds them. (Each call in a statement of its own: the order is the check's.)
void print_after(const char* what, uint16_t answer, uint16_t xlat, uint16_t input) {
    const uint16_t level = drv_call_2(input), path = drv_call_3(input);
    // The input number must be written first, since it selects whose level and path the two reads
    // return. The XOR moves all three ports to where this card has them; an xlat of 0 leaves them
    // as written.
    pc::outb(uint16_t(0x0788 ^ xlat), uint8_t(input));
    const uint8_t card_level = pc::inb(uint16_t(0x0789 ^ xlat));
    const uint8_t card_path = pc::inb(uint16_t(0x078B ^ xlat));
    pc::printf("%s: %04X; input %u reads %04X %04X, the card %u %02X\n", what, answer, unsigned(input), level,
               path, unsigned(card_level), card_path);
}

void check_entries(uint16_t xlat) {
    pc::printf("drv_open: %u\n", unsigned(drv_open()));
    struct Level {
        const char* what;
        uint16_t level, path, input;
    };
    const Level levels[] = {{"level 77 play only, input 3", 77, MIXER_PATH_PLAY_ONLY, 3},
                            {"level 150 play and record, input 4", 150, MIXER_PATH_PLAY_RECORD, 4},
                            {"level 20 path 41h, input 5", 20, 0x41, 5},
                            {"level 50, input 16", 50, MIXER_PATH_PLAY_ONLY, 16}};
    for (const Level& c : levels) {
        const uint16_t answer = drv_set_mixer_level(c.level, c.path, c.input);
        // Input 16 is passed to the driver as it is, but the mask turns it into 0 for the
        // readback, so that line shows input 0.
        print_after(c.what, answer, xlat, c.input & 0x0F);
    }
    uint16_t answer = drv_call_1(MIXER_PATH_PLAY_RECORD, 3);
    print_after("path play and record, input 3", answer, xlat, 3);
    answer = drv_call_5(4);
    print_after("mute input 4", answer, xlat, 4);
    // Input 15 is read back because no earlier call named it, so its level shows the effect of the
    // call on all inputs.
    answer = drv_call_4(33, MIXER_PATH_PLAY_ONLY);
    print_after("all at 33 play only", answer, xlat, 15);
    const uint16_t path16 = drv_call_1(0, 16), mute16 = drv_call_5(16), get16 = drv_call_3(16);
    pc::printf("input 16 refused: set path %04X, mute %04X, get path %04X\n", path16, mute16, get16);
    const uint16_t base = drv_call_6(), inputs = drv_call_7();
    const uint16_t r8 = drv_call_8(0x1234, 0x5678), r9 = drv_call_9(0x9ABC, 0xDEF0);
    pc::printf("card base %04X, inputs %04X, reserved %04X %04X\n", base, inputs, r8, r9);
}

}  // namespace

void driver_check(uint16_t mixer_port_xlat) {
    drv_load_image();
    check_multiplex();
    check_entries(mixer_port_xlat);
}
