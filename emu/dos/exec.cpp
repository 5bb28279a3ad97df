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
    const int fd = ::openat(place.folder >= 0 ? place.folder : AT_FDCWD, place.name.c_str(),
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

}  // namespace

void Dos::exec(pc::Regs& r) {
    // Only "load and execute" (00h); and only a machine with a processor core can run machine code.
    if (pc::low_byte(r.ax) != 0x00 || !m_.foreign_code) {
        dos_fail(r, dos_error::INVALID_FUNCTION);
        return;
    }
    const std::string name = read_asciiz(m_.memory, r.ds, r.dx);
    const DosDrive::Place place = drive_.find(name);
    if (place.error || !place.exists) {
        dos_fail(r, place.error ? place.error : dos_error::FILE_NOT_FOUND);
        return;
    }
    std::vector<uint8_t> file;
    if (!S_ISREG(place.st.st_mode) || !read_program_file(place, !drive_.confined(), file)) {
        dos_fail(r, dos_error::ACCESS_DENIED);
        return;
    }
    ProgramImage image;
    std::string why;
    if (!parse_program(file, image, why)) {
        dos_fail(r, dos_error::INVALID_FORMAT);
        return;
    }

    // The parameter block: the environment's segment (0: the parent's), the command tail, two FCBs.
    const uint32_t block = pc::linear(pc::far_ptr(r.es, r.bx));
    const uint16_t env_from = m_.memory.read16(block)
                                  ? m_.memory.read16(block)
                                  : m_.memory.read16((uint32_t(psp_) << 4) + psp::ENVIRONMENT);
    const pc::FarPtr tail{m_.memory.read16(block + 2), m_.memory.read16(block + 4)};
    const pc::FarPtr fcbs[2] = {{m_.memory.read16(block + 6), m_.memory.read16(block + 8)},
                                {m_.memory.read16(block + 10), m_.memory.read16(block + 12)}};

    // The child's environment, a copy with its own name after it, then its block: the largest.
    std::string base = place.name.substr(place.name.find_last_of('/') + 1);
    for (char& c : base)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    const size_t env_bytes = environment_length(m_.memory, env_from);
    const size_t env_total = env_bytes + 2 + 3 + base.size() + 1;
    const uint16_t env = arena_.take(PROVISIONAL_OWNER, uint16_t((env_total + 15) / 16));
    uint16_t paragraphs = 0;
    const uint16_t child = env ? arena_.take_largest(PROVISIONAL_OWNER, paragraphs) : 0;
    if (!child || size_t(paragraphs) * 16 < program_bytes_needed(image)) {
        if (child) arena_.give(child, 0);
        if (env) arena_.give(env, 0);
        dos_fail(r, dos_error::INSUFFICIENT_MEMORY);
        return;
    }
    arena_.give(env, child);
    arena_.give(child, child);
    std::vector<uint8_t> env_copy(env_bytes);
    copy_from_far(m_.memory, env_from, 0, env_copy.data(), env_bytes);
    copy_to_far(m_.memory, env, 0, env_copy.data(), env_bytes);
    const std::string after = std::string("\x01\x00", 2) + "C:\\" + base + '\0';
    copy_to_far(m_.memory, env, uint16_t(env_bytes), reinterpret_cast<const uint8_t*>(after.data()),
                after.size());

    build_psp(child, uint16_t(child + paragraphs), psp_, env);
    files_.inherit(psp_, child);
    uint8_t tail_bytes[128];
    copy_from_far(m_.memory, tail.seg, tail.off, tail_bytes, sizeof tail_bytes);
    copy_to_far(m_.memory, child, psp::COMMAND_TAIL, tail_bytes, sizeof tail_bytes);
    for (int i = 0; i < 2; ++i) {
        if (fcbs[i].seg == 0xFFFF && fcbs[i].off == 0xFFFF) continue;
        uint8_t fcb[16];
        copy_from_far(m_.memory, fcbs[i].seg, fcbs[i].off, fcb, sizeof fcb);
        copy_to_far(m_.memory, child, i == 0 ? psp::FCB_1 : psp::FCB_2, fcb, sizeof fcb);
    }
    const ProgramStart start = place_program(m_.memory, image, child, paragraphs);

    // The child runs; its end comes back as ChildEnded, with its PSP's parent current again.
    const pc::FarPtr transfer_address = transfer_address_;
    psp_ = child;
    files_.set_program(child);
    arena_.set_owner(child);
    transfer_address_ = pc::far_ptr(child, psp::COMMAND_TAIL);
    ++nesting_;
    try {
        m_.foreign_code->run_program(start);
    } catch (const ChildEnded&) {
    }
    --nesting_;
    transfer_address_ = transfer_address;
}

}  // namespace emu
