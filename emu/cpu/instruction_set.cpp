#include "emu/cpu/instruction_set.h"

#include <cstdio>

namespace emu {

namespace {

// The class that first has an opcode: 0 the 8086, 1 the 80186/80286, 2 the 80386, NONE no 386 or
// earlier in real mode. MODRM: it depends on the ModR/M byte that follows; PREFIX: a prefix.
constexpr uint8_t NONE = 3, MODRM = 4, PREFIX = 5, TWO_BYTE = 6;

struct OneByteMap {
    uint8_t level[256] = {};
    constexpr OneByteMap() {
        for (int b : {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3, 0x64, 0x65, 0x66, 0x67}) level[b] = PREFIX;
        level[0x0F] = TWO_BYTE;
        for (int b :
             {0x60, 0x61, 0x62, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0xC0, 0xC1, 0xC8, 0xC9})
            level[b] = 1;
        level[0x63] = NONE;  // ARPL: protected mode only
        level[0xF1] = NONE;
        for (int b : {0x8C, 0x8E, 0xC4, 0xC5, 0x8D, 0x8F, 0xC6, 0xC7, 0xFE, 0xFF}) level[b] = MODRM;
    }
};
constexpr OneByteMap ONE_BYTE;

// The 0Fh map as the 80286 and 80386 have it; everything else there came later or never was.
struct TwoByteMap {
    uint8_t level[256] = {};
    constexpr TwoByteMap() {
        for (uint8_t& l : level) l = NONE;
        level[0x01] = MODRM;  // SGDT ... LMSW; /5 none; /7 INVLPG (486)
        level[0x06] = 1;      // CLTS
        for (int b : {0x20, 0x21, 0x22, 0x23, 0x24, 0x26}) level[b] = 2;
        for (int b = 0x80; b <= 0x9F; ++b) level[b] = 2;  // Jcc near, SETcc
        for (int b : {0xA0, 0xA1, 0xA3, 0xA4, 0xA5, 0xA8, 0xA9, 0xAB, 0xAC, 0xAD, 0xAF,
                      0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF})
            level[b] = 2;
        level[0xBA] = MODRM;  // BT/BTS/BTR/BTC imm: /4-/7
    }
};
constexpr TwoByteMap TWO_BYTES;

int class_level(CpuClass c) {
    return c == CpuClass::I8086 ? 0 : c == CpuClass::I80286 ? 1 : 2;
}

// The level of a ModR/M-dependent opcode for its reg field `reg` and mod field `mod`.
uint8_t modrm_level(uint8_t op, int mod, int reg) {
    switch (op) {
        case 0x8C:  // MOV r/m, Sreg
            return reg < 4 ? 0 : reg < 6 ? 2 : NONE;
        case 0x8E:  // MOV Sreg, r/m: not CS
            return reg == 1 ? NONE : reg < 4 ? 0 : reg < 6 ? 2 : NONE;
        case 0xC4:  // LES, LDS, LEA take memory only
        case 0xC5:
        case 0x8D:
            return mod == 3 ? NONE : 0;
        case 0x8F:
        case 0xC6:
        case 0xC7:
            return reg == 0 ? 0 : NONE;
        case 0xFE:
            return reg < 2 ? 0 : NONE;
        case 0xFF:
            return reg == 7 ? NONE : 0;
        default:
            return NONE;
    }
}

uint8_t two_byte_modrm_level(uint8_t op, int reg) {
    if (op == 0x01) return reg == 5 || reg == 7 ? NONE : 1;
    if (op == 0xBA) return reg >= 4 ? 2 : NONE;
    return NONE;
}

struct Tables {
    InstructionTable by_class[3];
    Tables() {
        for (int c = 0; c < 3; ++c) {
            InstructionTable& t = by_class[c];
            for (int b = 0; b < 256; ++b) {
                const uint8_t level = ONE_BYTE.level[b];
                t.regs[b] = t.regs_mod3[b] = 0;
                if (level <= c) {
                    t.kind[b] = InstructionTable::PLAIN;
                } else if (level == PREFIX) {
                    t.kind[b] =
                        (b >= 0x64 && b <= 0x67 && c < 2) ? InstructionTable::LOOK : InstructionTable::PREFIX;
                } else if (level == MODRM) {
                    t.kind[b] = InstructionTable::BY_REG;
                    for (int reg = 0; reg < 8; ++reg) {
                        if (modrm_level(uint8_t(b), 0, reg) <= c) t.regs[b] |= uint8_t(1 << reg);
                        if (modrm_level(uint8_t(b), 3, reg) <= c) t.regs_mod3[b] |= uint8_t(1 << reg);
                    }
                } else {
                    t.kind[b] = InstructionTable::LOOK;
                }
            }
        }
        for (int c = 0; c < 3; ++c) {
            InstructionTable& t = by_class[c];
            for (int b = 0; b < 256; ++b) t.two_byte[b] = TWO_BYTES.level[b] <= c;
            if (c >= 1) t.kind[0x0F] = InstructionTable::TWO_BYTE;  // (the 8086 has no 0Fh map)
        }
        // PUSHF on an 8086 shows bits 12-15 set, and a 386 keeps IOPL and NT (bits 12-14) from
        // POPF, where the core shows them clear as a 286 does: the core takes these apart.
        by_class[0].kind[0x9C] = by_class[2].kind[0x9C] = by_class[2].kind[0x9D] = InstructionTable::LOOK;
        by_class[0].kind[0x54] = InstructionTable::LOOK;  // PUSH SP: the 8086 pushes the decremented value
        // A REP string instruction costs a round a repetition, which the core counts apart.
        for (InstructionTable& t : by_class) t.kind[0xF2] = t.kind[0xF3] = InstructionTable::LOOK;
    }
};

MissingInstruction missing(uint8_t level, int length) {
    MissingInstruction m;
    m.missing = true;
    m.kind = level == 1   ? MissingInstruction::Kind::Of286
             : level == 2 ? MissingInstruction::Kind::Of386
                          : MissingInstruction::Kind::NotUpTo386;
    m.length = length;
    return m;
}

template <class ByteAt>
MissingInstruction check(CpuClass c, ByteAt byte) {
    const int have = class_level(c);
    uint8_t prefixes = 0;  // the level the prefixes need
    int i = 0;
    uint8_t op = byte(0);
    for (; ONE_BYTE.level[op] == PREFIX; op = byte(i)) {
        if (op >= 0x64 && op <= 0x67) prefixes = 2;
        if (++i == LONGEST_INSTRUCTION) return missing(NONE, i);  // longer than any instruction may be
    }
    uint8_t level = ONE_BYTE.level[op];
    int length = i + 1;
    if (level == MODRM) {
        const uint8_t modrm = byte(i + 1);
        level = modrm_level(op, modrm >> 6, (modrm >> 3) & 7);
        length = i + 2;
    } else if (level == TWO_BYTE) {
        const uint8_t op2 = byte(i + 1);
        level = TWO_BYTES.level[op2];
        length = i + 2;
        if (level == MODRM) {
            level = two_byte_modrm_level(op2, (byte(i + 2) >> 3) & 7);
            length = i + 3;
        }
        if (have < 1 && level < 1) level = 1;  // the 8086 has no 0Fh map (0Fh is POP CS there)
    }
    if (prefixes > level) level = prefixes;
    if (level <= have) return MissingInstruction{};
    return missing(level, length);
}

}  // namespace

const char* cpu_class_name(CpuClass c) {
    return c == CpuClass::I8086 ? "8086" : c == CpuClass::I80286 ? "80286" : "80386";
}

const InstructionTable& instruction_table(CpuClass c) {
    static const Tables tables;
    return tables.by_class[class_level(c)];
}

MissingInstruction instruction_missing(CpuClass c, const uint8_t* memory, uint32_t segment_base,
                                       uint16_t ip) {
    return check(c, [=](int i) { return memory[(segment_base + uint16_t(ip + i)) & ADDRESS_MASK]; });
}

MissingInstruction instruction_missing(CpuClass c, const uint8_t* code) {
    return check(c, [=](int i) { return i < LONGEST_INSTRUCTION ? code[i] : uint8_t(0); });
}

std::string missing_instruction_text(CpuClass c, const MissingInstruction& what, const uint8_t* code,
                                     pc::FarPtr at) {
    std::string bytes;
    for (int i = 0; i < what.length; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", code[i]);
        bytes += hex;
    }
    char where[16];
    std::snprintf(where, sizeof where, "%04X:%04X", at.seg, at.off);
    const std::string cls = cpu_class_name(c);
    std::string text = "the instruction " + bytes + " at " + where;
    switch (what.kind) {
        case MissingInstruction::Kind::Of286:
            text += " is an 80186/80286 instruction, which an " + cls + " does not have";
            break;
        case MissingInstruction::Kind::Of386:
            text += " is an 80386 instruction, which an " + cls + " does not have";
            break;
        case MissingInstruction::Kind::NotUpTo386:
            text += " is none an 80386 or earlier processor has in real mode";
            break;
    }
    if (c == CpuClass::I8086)
        text += " (an 8086 has no invalid-opcode exception: it would run these bytes as other instructions)";
    else
        text += ": the processor raises invalid opcode (INT 6), and no handler of the program's takes it";
    return text;
}

}  // namespace emu
