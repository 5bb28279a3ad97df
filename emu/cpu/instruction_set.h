// Which instructions a processor class has, in real mode, as the core is about to run one:
//   8086   the 8086/8088 set
//   80286  adds the 80186's (PUSHA, ENTER, PUSH imm, shifts by imm, IMUL imm, INS/OUTS, BOUND) and
//          the 286's system instructions real mode allows (SMSW, LMSW, LGDT, LIDT, CLTS)
//   80386  adds the 66h/67h prefixes, FS and GS, the 0Fh map's Jcc near, SETcc, MOVZX/MOVSX, bit
//          tests and scans, SHLD/SHRD, IMUL r,r/m, LSS/LFS/LGS, MOV to and from CRn/DRn/TRn
// The core (libx86emu) knows more than a 386 (CPUID, RDTSC, BSWAP, CMOVcc ...): those, and bytes no
// class defines, are what a 286 or 386 answers with invalid opcode (INT 6). An 8086 has no such
// exception: it runs any bytes as some instruction.
#pragma once

#include <cstdint>
#include <string>

#include "emu/machine.h"

namespace emu {

const char* cpu_class_name(CpuClass c);  // "8086", "80286", "80386"

// What a core can tell from a class's table alone before each instruction, for the common cases
// (quickly_allowed); the rest goes to instruction_missing().
struct InstructionTable {
    enum Kind : uint8_t { LOOK = 0, PLAIN = 1, BY_REG = 2, PREFIX = 3, TWO_BYTE = 4 };
    uint8_t kind[256];       // by opcode: LOOK further, PLAIN (the class has it), BY_REG, PREFIX, 0Fh
    uint8_t two_byte[256];   // TWO_BYTE: the second bytes after 0Fh the class has without a ModR/M look
    uint8_t regs[256];       // BY_REG: the ModR/M reg fields the class has (bit n: reg n), memory operand
    uint8_t regs_mod3[256];  // and with a register operand
};
const InstructionTable& instruction_table(CpuClass c);

// True when the table alone says the instruction whose bytes are byte(0), byte(1) ... is one the
// class has (two prefixes at most, as 386 code has 66h 67h before a third of its instructions, and
// a plain opcode, one of the 0Fh map, or one decided by its ModR/M reg field); false:
// instruction_missing() decides.
template <class ByteAt>
inline bool quickly_allowed(const InstructionTable& t, ByteAt byte) {
    int i = 0;
    uint8_t op = byte(0);
    uint8_t kind = t.kind[op];
    if (kind == InstructionTable::PREFIX) {
        op = byte(++i);
        kind = t.kind[op];
        if (kind == InstructionTable::PREFIX) {
            op = byte(++i);
            kind = t.kind[op];
        }
    }
    if (kind == InstructionTable::PLAIN) return true;
    if (kind == InstructionTable::TWO_BYTE) return t.two_byte[byte(i + 1)];
    if (kind != InstructionTable::BY_REG) return false;
    const uint8_t modrm = byte(i + 1);
    const uint8_t allowed = modrm >= 0xC0 ? t.regs_mod3[op] : t.regs[op];
    return (allowed >> ((modrm >> 3) & 7)) & 1;
}

struct MissingInstruction {
    bool missing = false;
    // What it is: an 80186/80286 instruction, an 80386 one, or none a 386 or earlier has in real
    // mode (a later processor's, or bytes no processor defines, or one real mode refuses).
    enum class Kind { Of286, Of386, NotUpTo386 } kind = Kind::NotUpTo386;
    int length = 0;  // the bytes looked at: prefixes, opcode and ModR/M
};
// Looks at the instruction at `ip` in the code segment that starts at `segment_base` of `memory`
// (1 MiB), reading only the bytes it needs, each at its offset within the segment as the
// processor fetches them.
constexpr int LONGEST_INSTRUCTION = 15;
MissingInstruction instruction_missing(CpuClass c, const uint8_t* memory, uint32_t segment_base, uint16_t ip);
// The same for the bytes `code` (LONGEST_INSTRUCTION of them) as they follow from CS:IP.
MissingInstruction instruction_missing(CpuClass c, const uint8_t* code);

// The text for a fault: "the instruction 66 B8 ... at 0D10:0100 is an 80386 instruction, which an
// 80286 does not have", and what that processor does about it.
std::string missing_instruction_text(CpuClass c, const MissingInstruction& what, const uint8_t* code,
                                     pc::FarPtr at);

}  // namespace emu
