// DOS's Exec (4Bh AL = 00h): a program file from drive C: loaded into a block of its own and run to
// its end, its parent waiting; the child gets a PSP, the parent's handles, an environment (the
// parent's, or the one the parameter block names) and the command tail the block points to. Its
// end comes back here as ChildEnded; 4Dh then gives its return code.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "emu/cpu/program_image.h"
#include "emu/dos/dos.h"
#include "emu/dos/far_bytes.h"
#include "emu/dos/psp.h"

namespace emu {

namespace {

constexpr size_t PROGRAM_MOST_BYTES = 640 * 1024;  // no larger file fits in conventional memory
constexpr size_t ENVIRONMENT_MOST_BYTES = 32 * 1024;
constexpr uint16_t PROVISIONAL_OWNER = 0x0008;  // DOS's own, until the child's PSP is known

// The file at `place`, whole; false if it cannot be read or is too large to be a program.
bool read_program_file(const DosDrive::Place& place, bool follow_links, std::vector<uint8_t>& bytes) {
    const int fd = ::openat(place.folder_fd(), place.name.c_str(),
                            O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow_links ? 0 : O_NOFOLLOW));
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= PROGRAM_MOST_BYTES;
    if (ok) {
        bytes.resize(size_t(st.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got <= 0) break;
            done += size_t(got);
        }
        ok = done == bytes.size();
    }
    ::close(fd);
    return ok;
}

// The length of the environment at `segment`: its strings up to the empty one.
size_t environment_length(const Memory& mem, uint16_t segment) {
    const uint32_t at = uint32_t(segment) << 4;
    size_t n = 0;
    while (n + 1 < ENVIRONMENT_MOST_BYTES &&
           !(mem.read8(at + uint32_t(n)) == 0 && mem.read8(at + uint32_t(n) + 1) == 0))
        ++n;
    return n + 2;
}

// The program file `name` on drive C:, parsed, and its name as the child's environment gives it;
// 0, or DOS's error.
uint16_t load_program(const DosDrive& drive, const std::string& name, ProgramImage& image,
                      std::string& base) {
    const DosDrive::Place place = drive.find(name);
    if (place.error || !place.exists) return place.error ? place.error : dos_error::FILE_NOT_FOUND;
    std::vector<uint8_t> file;
    if (!S_ISREG(place.st.st_mode) || !read_program_file(place, !drive.confined(), file))
        return dos_error::ACCESS_DENIED;
    std::string why;
    if (!parse_program(file, image, why)) return dos_error::INVALID_FORMAT;
    base = place.name.substr(place.name.find_last_of('/') + 1);
    for (char& c : base)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return 0;
}

// Exec's parameter block: the environment's segment (0: the parent's), the command tail, two FCBs.
struct ParameterBlock {
    uint16_t environment;
    pc::FarPtr tail;
    pc::FarPtr fcbs[2];
};

ParameterBlock read_parameter_block(const Memory& mem, pc::FarPtr at, uint16_t parent_psp) {
    const uint32_t block = pc::linear(at);
    ParameterBlock p{};
    p.environment =
        mem.read16(block) ? mem.read16(block) : mem.read16((uint32_t(parent_psp) << 4) + psp::ENVIRONMENT);
    p.tail = {mem.read16(block + 2), mem.read16(block + 4)};
    p.fcbs[0] = {mem.read16(block + 6), mem.read16(block + 8)};
    p.fcbs[1] = {mem.read16(block + 10), mem.read16(block + 12)};
    return p;
}

// The child's two blocks: its environment, then the largest free one for its PSP and image.
struct ChildBlocks {
    uint16_t environment = 0;
    uint16_t psp = 0;
    uint16_t paragraphs = 0;
};

// False, with nothing taken, when either does not fit.
bool take_child_blocks(MemoryArena& arena, size_t environment_bytes, size_t program_bytes,
                       ChildBlocks& child) {
    child.environment = arena.take(PROVISIONAL_OWNER, uint16_t((environment_bytes + 15) / 16));
    child.psp = child.environment ? arena.take_largest(PROVISIONAL_OWNER, child.paragraphs) : 0;
    if (!child.psp || size_t(child.paragraphs) * 16 < program_bytes) {
        if (child.psp) arena.give(child.psp, 0);
        if (child.environment) arena.give(child.environment, 0);
        return false;
    }
    arena.give(child.environment, child.psp);
    arena.give(child.psp, child.psp);
    return true;
}

// The parent's variables (`bytes` of them, up to the empty string) with the child's own name after.
void write_child_environment(Memory& mem, uint16_t from, size_t bytes, uint16_t to, const std::string& base) {
    std::vector<uint8_t> variables(bytes);
    copy_from_far(mem, from, 0, variables.data(), bytes);
    copy_to_far(mem, to, 0, variables.data(), bytes);
    const std::string after = std::string("\x01\x00", 2) + "C:\\" + base + '\0';
    copy_to_far(mem, to, uint16_t(bytes), reinterpret_cast<const uint8_t*>(after.data()), after.size());
}

// The command tail and the FCBs the parameter block points to, into the child's PSP (an FCB at
// FFFF:FFFF is none).
void copy_command_line(Memory& mem, const ParameterBlock& block, uint16_t child) {
    uint8_t tail[128];
    copy_from_far(mem, block.tail.seg, block.tail.off, tail, sizeof tail);
    copy_to_far(mem, child, psp::COMMAND_TAIL, tail, sizeof tail);
    for (int i = 0; i < 2; ++i) {
        if (block.fcbs[i].seg == 0xFFFF && block.fcbs[i].off == 0xFFFF) continue;
        uint8_t fcb[16];
        copy_from_far(mem, block.fcbs[i].seg, block.fcbs[i].off, fcb, sizeof fcb);
        copy_to_far(mem, child, i == 0 ? psp::FCB_1 : psp::FCB_2, fcb, sizeof fcb);
    }
}

}  // namespace

void Dos::exec(pc::Regs& r) {
    // Only "load and execute" (00h); and only a machine with a processor core can run machine code.
    if (pc::low_byte(r.ax) != 0x00 || !m_.foreign_code) {
        dos_fail(r, dos_error::INVALID_FUNCTION);
        return;
    }
    ProgramImage image;
    std::string base;
    if (const uint16_t error = load_program(drive_, read_asciiz(m_.memory, r.ds, r.dx), image, base)) {
        dos_fail(r, error);
        return;
    }
    const ParameterBlock block = read_parameter_block(m_.memory, pc::far_ptr(r.es, r.bx), psp_);
    const size_t variables = environment_length(m_.memory, block.environment);
    ChildBlocks child;
    if (!take_child_blocks(arena_, variables + 2 + 3 + base.size() + 1, program_bytes_needed(image), child)) {
        dos_fail(r, dos_error::INSUFFICIENT_MEMORY);
        return;
    }
    write_child_environment(m_.memory, block.environment, variables, child.environment, base);
    build_psp(child.psp, uint16_t(child.psp + child.paragraphs), psp_, child.environment);
    files_.inherit(psp_, child.psp);
    copy_command_line(m_.memory, block, child.psp);
    const ProgramStart start = place_program(m_.memory, image, child.psp, child.paragraphs);

    // The child runs; its end comes back as ChildEnded, with its PSP's parent current again.
    const pc::FarPtr transfer_address = transfer_address_;
    psp_ = child.psp;
    files_.set_program(child.psp);
    arena_.set_owner(child.psp);
    transfer_address_ = pc::far_ptr(child.psp, psp::COMMAND_TAIL);
    ++nesting_;
    try {
        m_.foreign_code->run_program(start);
    } catch (const ChildEnded&) {
    }
    --nesting_;
    transfer_address_ = transfer_address;
}

}  // namespace emu
