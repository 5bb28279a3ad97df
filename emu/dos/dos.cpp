#include "emu/dos/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "emu/bios/bios.h"

namespace emu {

namespace {
// A memory control block sits in the paragraph before the block it describes.
struct Mcb {
    uint8_t kind;    // 'M', or 'Z' for the last
    uint16_t owner;  // 0 = free
    uint16_t paragraphs;
};

Mcb read_mcb(const Memory& mem, uint16_t seg) {
    const uint32_t a = uint32_t(seg) << 4;
    return Mcb{mem.read8(a), mem.read16(a + 1), mem.read16(a + 3)};
}
void write_mcb(Memory& mem, uint16_t seg, Mcb mcb) {
    const uint32_t a = uint32_t(seg) << 4;
    mem.write8(a, mcb.kind);
    mem.write16(a + 1, mcb.owner);
    mem.write16(a + 3, mcb.paragraphs);
}
constexpr uint16_t FIRST_MCB = layout::PSP_SEG - 1;
constexpr uint32_t PSP_SAVED_22 = 0x0A;  // terminate, break and critical-error vectors saved in the PSP
}  // namespace

Dos::Dos(Machine& m) : m_(m) {
    const uint16_t seg = layout::DOS_SEG;
    auto add = [&](uint8_t n, const char* name, std::function<void(pc::Regs&)> body) {
        m_.set_vector(n, m_.add_routine(Owner::Dos, seg, name, std::move(body)));
    };
    add(0x20, "DOS terminate", [this](pc::Regs&) { terminate(0, false); });
    add(0x21, "DOS services", [this](pc::Regs& r) { int21(r); });
    add(0x22, "DOS terminate address", [](pc::Regs&) {});
    add(0x23, "DOS console break", [this](pc::Regs&) { terminate(0, true); });
    add(0x24, "DOS critical error", [](pc::Regs& r) { r.ax = uint16_t((r.ax & 0xFF00) | 3); });  // fail
    add(0x28, "DOS idle", [](pc::Regs&) {});
    add(0x29, "DOS fast console output", [this](pc::Regs& r) {
        pc::Regs v;
        v.ax = uint16_t(0x0E00 | pc::low_byte(r.ax));
        m_.interrupt(0x10, v);
    });
    fast_console_routine_ = m_.vector(0x29);
    add(0x1B, "DOS Ctrl-Break", [this](pc::Regs&) {
        m_.memory.write8(uint32_t(layout::DOS_SEG) << 4, 1);  // DOS's break-pending flag
    });
    add(0x2F, "DOS multiplex", [](pc::Regs&) {});  // AL stays 0: not installed
    arena_end_ = uint16_t(m_.settings().memory_kib * 64);
}

Dos::~Dos() {
    for (std::FILE*& f : files_)
        if (f) {
            std::fclose(f);
            f = nullptr;
        }
}

void Dos::start_program() {
    // The program's block (PSP and image) is owned by the program; the rest up to the top of
    // conventional memory is one free block.
    Memory& mem = m_.memory;
    const uint16_t psp = layout::PSP_SEG;
    write_mcb(mem, FIRST_MCB, Mcb{'M', psp, uint16_t(layout::ARENA_SEG - psp)});
    if (arena_end_ > layout::ARENA_SEG + 1)
        write_mcb(mem, layout::ARENA_SEG, Mcb{'Z', 0, uint16_t(arena_end_ - layout::ARENA_SEG - 1)});
    else
        write_mcb(mem, FIRST_MCB, Mcb{'Z', psp, uint16_t(layout::ARENA_SEG - psp)});
    const uint32_t p = uint32_t(psp) << 4;
    mem.write16(p, 0x20CD);  // INT 20h
    mem.write16(p + 2, arena_end_);
    for (int i = 0; i < 3; ++i) {
        const pc::FarPtr v = m_.vector(uint8_t(0x22 + i));
        mem.write16(p + PSP_SAVED_22 + 4 * i, v.off);
        mem.write16(p + PSP_SAVED_22 + 4 * i + 2, v.seg);
    }
    mem.write8(uint32_t(layout::DOS_SEG) << 4, 0);
    pending_scan_ = -1;
}

void Dos::fail(pc::Regs& r, uint16_t error) {
    r.ax = error;
    r.flags |= pc::FLAG_CARRY;
}

std::string Dos::read_asciiz(uint16_t seg, uint16_t off) const {
    std::string s;
    for (int i = 0; i < 128; ++i) {
        const uint8_t c = m_.memory.read8(pc::linear(pc::far_ptr(seg, uint16_t(off + i))));
        if (!c) break;
        s.push_back(char(c));
    }
    return s;
}

// --- console ----------------------------------------------------------------------------------

bool Dos::screen_unhooked() const {
    return m_.vector_is(0x29, fast_console_routine_) && m_.vector_is(0x10, m_.bios().video_routine());
}

void Dos::console_out(uint8_t ch) {
    if (on_console_output) on_console_output(ch);
    if (on_console_run) on_console_run(&ch, 1);
    if (screen_unhooked()) {
        // Nobody hooked the way to the screen: INT 29h's INT 10h teletype without the lookups.
        // The BIOS's video routine enables interrupts first, as it does when called.
        m_.run_nested(2, [&] {
            m_.sti();
            m_.bios().teletype(ch);
        });
        return;
    }
    pc::Regs r;
    r.ax = ch;
    m_.interrupt(0x29, r);
}

namespace {
// Whether bytes first..first+count-1 lie clear of what the teletype may write: the BIOS data area,
// and the cells of every cursor position the data area can hold (row and column up to 255, beyond
// the screen's own).
bool clear_of_teletype(uint32_t first, uint32_t count) {
    constexpr uint32_t CELLS_END = TEXT_SCREEN + 2 * (256 * SCREEN_COLS + 256);
    const uint32_t end = first + count;
    return (end <= bda::BASE || first >= bda::BASE + 0x100) && (end <= TEXT_SCREEN || first >= CELLS_END);
}
}  // namespace

void Dos::console_write(uint16_t ds, uint16_t dx, uint16_t count) {
    // A string drawn byte by byte through the unhooked vectors costs no machine time and takes no
    // interrupt on the way (none is requested at the start, and nothing on the way requests one), so
    // it is drawn a run at a time with the same result, unless a hook wants single bytes or the
    // string lies where the drawing writes (or wraps in its segment or memory).
    const uint32_t first = pc::linear(pc::far_ptr(ds, dx));
    const bool by_runs = uint32_t(dx) + count <= 0x10000 && first + count <= MEMORY_BYTES &&
                         clear_of_teletype(first, count) && !on_console_output && !m_.pics.intr() &&
                         screen_unhooked();
    if (!by_runs) {
        for (uint16_t i = 0; i < count; ++i)
            console_out(m_.memory.read8(pc::linear(pc::far_ptr(ds, uint16_t(dx + i)))));
        return;
    }
    const uint8_t* text = m_.memory.data() + first;
    for (size_t left = count; left > 0;) {
        const void* line_feed = std::memchr(text, '\n', left);
        const size_t n = line_feed ? size_t(static_cast<const uint8_t*>(line_feed) - text) + 1 : left;
        if (on_console_run) on_console_run(text, n);
        m_.bios().teletype_run(text, n);
        text += n;
        left -= n;
    }
}

bool Dos::check_break() {
    Bios& bios = m_.bios();
    const uint32_t break_flag = uint32_t(layout::DOS_SEG) << 4;
    bool taken = m_.memory.read8(break_flag) != 0;
    // Asked before every console write: the common answer, no break, is read off the keyboard
    // buffer when INT 16h is still the BIOS's and no interrupt waits (none could be taken on the way
    // in or out), as then the status call changes nothing.
    if (!taken && !m_.pics.intr() && m_.vector_is(0x16, bios.keyboard_routine()) &&
        !(bios.key_waiting() && pc::low_byte(bios.peek_key()) == 0x03))
        return false;
    pc::Regs status;
    status.ax = 0x0100;
    if (m_.vector_is(0x16, bios.keyboard_routine()))
        m_.run_nested(1, [&] { bios.keyboard_service(status); });  // INT 16h without the lookups
    else
        m_.interrupt(0x16, status);
    if (!(status.flags & pc::FLAG_ZERO) && pc::low_byte(status.ax) == 0x03) {
        pc::Regs read;
        read.ax = 0x0000;
        m_.interrupt(0x16, read);
        taken = true;
    }
    if (!taken) return false;
    m_.memory.write8(break_flag, 0);
    if (m_.memory.read8(bda::BREAK_FLAG) & 0x80) {
        // The Ctrl-Break left a 0000h key in the buffer; DOS throws it away.
        if (bios.key_waiting() && bios.peek_key() == 0) bios.take_key();
    }
    pending_scan_ = -1;
    for (uint8_t c : {uint8_t('^'), uint8_t('C'), uint8_t('\r'), uint8_t('\n')}) console_out(c);
    pc::Regs r;
    m_.interrupt(0x23, r);
    return true;  // the handler returned: the function starts again
}

int Dos::read_console_char(bool wait) {
    if (pending_scan_ >= 0) {
        const int c = pending_scan_;
        pending_scan_ = -1;
        return c;
    }
    for (;;) {
        while (check_break()) {
        }
        pc::Regs status;
        status.ax = 0x0100;
        m_.interrupt(0x16, status);
        if (status.flags & pc::FLAG_ZERO) {
            if (!wait) return -1;
            m_.step(1000);
            m_.poll(poll_id::KEYBOARD_WAIT, 0, PollKind::Input);
            continue;
        }
        if (pc::low_byte(status.ax) == 0x03) continue;  // a Ctrl-C: the break check takes it
        pc::Regs read;
        read.ax = 0x0000;
        m_.interrupt(0x16, read);
        const uint8_t ascii = pc::low_byte(read.ax);
        if (ascii == 0 && read.ax == 0) continue;  // the 0000h left by Ctrl-Break
        if (ascii == 0) pending_scan_ = pc::high_byte(read.ax);
        return ascii;
    }
}

// --- the function dispatcher -------------------------------------------------------------------

void Dos::int21(pc::Regs& r) {
    m_.sti();
    r.flags &= uint16_t(~pc::FLAG_CARRY);
    const uint8_t fn = pc::high_byte(r.ax);
    switch (fn) {
        case 0x02:
            while (check_break()) {
            }
            console_out(pc::low_byte(r.dx));
            break;
        case 0x06:
            if (pc::low_byte(r.dx) != 0xFF) {
                console_out(pc::low_byte(r.dx));
            } else {
                const int c = read_console_char(false);
                if (c < 0) {
                    r.flags |= pc::FLAG_ZERO;
                    r.ax &= 0xFF00;
                } else {
                    r.flags &= uint16_t(~pc::FLAG_ZERO);
                    r.ax = uint16_t((r.ax & 0xFF00) | c);
                }
            }
            break;
        case 0x08:
            r.ax = uint16_t((r.ax & 0xFF00) | read_console_char(true));
            break;
        case 0x09: {
            while (check_break()) {
            }
            for (uint16_t off = r.dx;; ++off) {
                const uint8_t c = m_.memory.read8(pc::linear(pc::far_ptr(r.ds, off)));
                if (c == '$') break;
                console_out(c);
            }
            break;
        }
        case 0x0B: {
            while (check_break()) {
            }
            bool waiting = pending_scan_ >= 0;
            if (!waiting) {
                pc::Regs status;
                status.ax = 0x0100;
                m_.interrupt(0x16, status);
                waiting = !(status.flags & pc::FLAG_ZERO);
            }
            r.ax = uint16_t((r.ax & 0xFF00) | (waiting ? 0xFF : 0x00));
            // Only a poll that finds nothing waits for input: a program may well ask twice about
            // a key it then reads.
            if (!waiting) m_.poll(poll_id::KEYBOARD_STATUS, 0, PollKind::Input);
            break;
        }
        case 0x25:
            m_.set_vector(pc::low_byte(r.ax), pc::far_ptr(r.ds, r.dx));
            break;
        case 0x30:  // version 6.22: major in AL, minor in AH
            r.ax = 0x1606;
            r.bx = 0;
            r.cx = 0;
            break;
        case 0x35: {
            const pc::FarPtr v = m_.vector(pc::low_byte(r.ax));
            r.es = v.seg;
            r.bx = v.off;
            break;
        }
        case 0x3D:
            open_file(r);
            break;
        case 0x3E:
            close_file(r);
            break;
        case 0x3F:
            read_file(r);
            break;
        case 0x40:
            write_file(r);
            break;
        case 0x48:
            allocate(r);
            break;
        case 0x49:
            release(r);
            break;
        case 0x4A:
            resize(r);
            break;
        case 0x4C:
            terminate(pc::low_byte(r.ax), false);
            break;
        case 0x4D:
            r.ax = uint16_t(return_code_ & 0xFF);
            break;
        default:
            fail(r, dos_error::INVALID_FUNCTION);
            break;
    }
}

void Dos::terminate(int status, bool by_break) {
    // DOS takes back the vectors saved in the PSP, closes the program's files and frees its memory.
    const uint32_t p = uint32_t(layout::PSP_SEG) << 4;
    for (int i = 0; i < 3; ++i)
        m_.set_vector(uint8_t(0x22 + i), pc::far_ptr(m_.memory.read16(p + PSP_SAVED_22 + 4 * i + 2),
                                                     m_.memory.read16(p + PSP_SAVED_22 + 4 * i)));
    check_vectors_given_back();
    for (std::FILE*& f : files_)
        if (f) {
            std::fclose(f);
            f = nullptr;
        }
    return_code_ = status & 0xFF;
    if (m_.on_program_end) m_.on_program_end(m_);
    throw ProgramTerminated{return_code_, by_break};
}

void Dos::check_vectors_given_back() {
    // The program's memory is free once it ends: a vector still pointing there sends the next
    // interrupt into whatever is loaded in its place.
    std::string left;
    for (int n = 0; n < 256; ++n) {
        if (!m_.in_program_image(m_.vector(uint8_t(n)))) continue;
        char name[8];
        std::snprintf(name, sizeof name, "%s%02Xh", left.empty() ? "" : ", ", n);
        left += name;
    }
    if (!left.empty())
        m_.rule_broken("the program ended with an interrupt vector still pointing into its own image: " +
                       left);
}

// --- memory ---------------------------------------------------------------------------------

uint16_t Dos::largest_free_paragraphs() const {
    uint16_t largest = 0;
    uint16_t seg = FIRST_MCB;
    for (int guard = 0; guard < 4096; ++guard) {
        const Mcb mcb = read_mcb(m_.memory, seg);
        if (mcb.kind != 'M' && mcb.kind != 'Z') break;
        if (mcb.owner == 0 && mcb.paragraphs > largest) largest = mcb.paragraphs;
        if (mcb.kind == 'Z') break;
        seg = uint16_t(seg + mcb.paragraphs + 1);
    }
    return largest;
}

void Dos::allocate(pc::Regs& r) {
    const uint16_t want = r.bx;
    uint16_t seg = FIRST_MCB;
    uint16_t largest = 0;
    for (int guard = 0; guard < 4096; ++guard) {
        Mcb mcb = read_mcb(m_.memory, seg);
        if (mcb.kind != 'M' && mcb.kind != 'Z') {
            fail(r, dos_error::MCB_DESTROYED);
            return;
        }
        if (mcb.owner == 0) {
            // Merge the free blocks that follow, as DOS does when it walks the chain.
            while (mcb.kind == 'M') {
                const uint16_t next = uint16_t(seg + mcb.paragraphs + 1);
                const Mcb n = read_mcb(m_.memory, next);
                if (n.owner != 0 || (n.kind != 'M' && n.kind != 'Z')) break;
                mcb.paragraphs = uint16_t(mcb.paragraphs + n.paragraphs + 1);
                mcb.kind = n.kind;
                write_mcb(m_.memory, seg, mcb);
            }
            if (mcb.paragraphs >= want) {
                if (mcb.paragraphs > want) {
                    write_mcb(m_.memory, uint16_t(seg + want + 1),
                              Mcb{mcb.kind, 0, uint16_t(mcb.paragraphs - want - 1)});
                    mcb.kind = 'M';
                }
                mcb.owner = layout::PSP_SEG;
                mcb.paragraphs = want;
                write_mcb(m_.memory, seg, mcb);
                r.ax = uint16_t(seg + 1);
                return;
            }
            if (mcb.paragraphs > largest) largest = mcb.paragraphs;
        }
        if (mcb.kind == 'Z') break;
        seg = uint16_t(seg + mcb.paragraphs + 1);
    }
    fail(r, dos_error::INSUFFICIENT_MEMORY);
    r.bx = largest;
}

void Dos::release(pc::Regs& r) {
    const uint16_t mcb_seg = uint16_t(r.es - 1);
    Mcb mcb = read_mcb(m_.memory, mcb_seg);
    if ((mcb.kind != 'M' && mcb.kind != 'Z') || mcb.owner == 0 || r.es <= FIRST_MCB) {
        fail(r, dos_error::INVALID_BLOCK);
        return;
    }
    mcb.owner = 0;
    write_mcb(m_.memory, mcb_seg, mcb);
}

void Dos::resize(pc::Regs& r) {
    const uint16_t mcb_seg = uint16_t(r.es - 1);
    Mcb mcb = read_mcb(m_.memory, mcb_seg);
    if ((mcb.kind != 'M' && mcb.kind != 'Z') || mcb.owner == 0) {
        fail(r, dos_error::INVALID_BLOCK);
        return;
    }
    uint16_t available = mcb.paragraphs;
    if (mcb.kind == 'M') {
        const Mcb next = read_mcb(m_.memory, uint16_t(mcb_seg + mcb.paragraphs + 1));
        if (next.owner == 0) available = uint16_t(available + next.paragraphs + 1);
    }
    if (r.bx > available) {
        fail(r, dos_error::INSUFFICIENT_MEMORY);
        r.bx = available;
        return;
    }
    const uint8_t last_kind = (mcb.kind == 'M' && available != mcb.paragraphs)
                                  ? read_mcb(m_.memory, uint16_t(mcb_seg + mcb.paragraphs + 1)).kind
                                  : mcb.kind;
    if (r.bx < available) {
        write_mcb(m_.memory, uint16_t(mcb_seg + r.bx + 1), Mcb{last_kind, 0, uint16_t(available - r.bx - 1)});
        mcb.kind = 'M';
    } else {
        mcb.kind = last_kind;
    }
    mcb.paragraphs = r.bx;
    write_mcb(m_.memory, mcb_seg, mcb);
}

// --- files ----------------------------------------------------------------------------------

void Dos::open_file(pc::Regs& r) {
    const std::string name = read_asciiz(r.ds, r.dx);
    if ((pc::low_byte(r.ax) & 0x07) != 0) {  // this machine's disk is read-only
        fail(r, dos_error::ACCESS_DENIED);
        return;
    }
    struct stat st {};
    if (name.empty() || ::stat(name.c_str(), &st) != 0) {
        fail(r, dos_error::FILE_NOT_FOUND);
        return;
    }
    // Only a regular file is a file on this machine's disk: a directory, a device or a FIFO is
    // refused, and never waited on (a FIFO without a writer would block open() for ever).
    if (!S_ISREG(st.st_mode)) {
        fail(r, dos_error::ACCESS_DENIED);
        return;
    }
    int handle = 5;  // 0-4 are the standard devices
    while (handle < MAX_FILES && files_[handle]) ++handle;
    if (handle >= MAX_FILES) {
        fail(r, dos_error::TOO_MANY_FILES);
        return;
    }
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // (Checked again on what was opened: the name may have been swapped since the stat.)
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fail(r, dos_error::ACCESS_DENIED);
        return;
    }
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!f) {
        if (fd >= 0) ::close(fd);
        fail(r, dos_error::ACCESS_DENIED);
        return;
    }
    files_[handle] = f;
    r.ax = uint16_t(handle);
}

void Dos::close_file(pc::Regs& r) {
    if (r.bx < 5 || r.bx >= MAX_FILES || !files_[r.bx]) {
        if (r.bx >= 5) fail(r, dos_error::INVALID_HANDLE);
        return;
    }
    std::fclose(files_[r.bx]);
    files_[r.bx] = nullptr;
}

void Dos::read_file(pc::Regs& r) {
    if (r.bx == 0) {  // standard input: the console, a character at a time
        uint16_t n = 0;
        for (; n < r.cx; ++n) {
            const int c = read_console_char(true);
            m_.memory.write8(pc::linear(pc::far_ptr(r.ds, uint16_t(r.dx + n))), uint8_t(c));
            if (c == '\r') {
                ++n;
                break;
            }
        }
        r.ax = n;
        return;
    }
    if (r.bx >= MAX_FILES || !files_[r.bx]) {
        fail(r, dos_error::INVALID_HANDLE);
        return;
    }
    uint8_t buffer[4096];
    uint16_t done = 0;
    while (done < r.cx) {
        const size_t want = std::min<size_t>(sizeof buffer, size_t(r.cx - done));
        const size_t got = std::fread(buffer, 1, want, files_[r.bx]);
        for (size_t i = 0; i < got; ++i)
            m_.memory.write8(pc::linear(pc::far_ptr(r.ds, uint16_t(r.dx + done + i))), buffer[i]);
        done = uint16_t(done + got);
        if (got < want) break;
    }
    if (done == 0 && std::ferror(files_[r.bx])) {
        fail(r, dos_error::ACCESS_DENIED);
        return;
    }
    r.ax = done;
}

void Dos::write_file(pc::Regs& r) {
    if (r.bx == 1 || r.bx == 2) {
        while (check_break()) {
        }
        console_write(r.ds, r.dx, r.cx);
        r.ax = r.cx;
        return;
    }
    fail(r, r.bx < MAX_FILES && files_[r.bx] ? dos_error::ACCESS_DENIED : dos_error::INVALID_HANDLE);
}

}  // namespace emu
